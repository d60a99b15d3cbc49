; The suite's installer: puts the plug-ins and their companions into the player's Plugins folder,
; Soiree and flashtool into folders of their own beside it, and registers an uninstaller that takes
; away exactly what was installed. The player's folder is the one given with /D, else the one in
; the player's registry key (HKCU, then HKLM "Software\Winamp", default value), else the user's
; choice on the folder page.
;
; The suite has one uninstall record, so it lives in one folder at a time: an install into another
; folder than the recorded one is refused until that copy is uninstalled. A running player holds
; the plug-ins open, so neither the installer nor the uninstaller starts while its window exists.
; Silent runs that refuse write nothing and end with exit code 2 (another folder) or 3 (player
; running).
;
; Built by makensis with -DOUT=<folder of the built deliverables> -DOUTFILE=<installer path>.
; Silent use: setup.exe /S [/BRIDGE] [/D=folder]   (/BRIDGE also installs the DSP bridge)

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define PRODUCT "Winamp plug-in suite"
!define PLAYER_KEY "Software\Winamp"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\WinampPluginSuite"
!define UNINSTALLER "Uninstall plug-in suite.exe"
!define PLAYER_WINDOW_CLASS "Winamp v1.x"
!define DEFAULT_DIR "$PROGRAMFILES\Winamp"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "${DEFAULT_DIR}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_DIRECTORYPAGE_TEXT_TOP "Choose the folder of the player (the one that holds its Plugins folder)."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckInstallFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Every section records itself in the uninstall key; a later install never clears what an earlier
; one recorded, so the uninstaller removes the union of what was ever installed.
Section "Plug-ins (DSP, visualization) and companions" SecPlugins
  SectionIn RO
  SetOutPath "$INSTDIR\Plugins"
  File "${OUT}/Plugins/dsp_brio.dll"
  File "${OUT}/Plugins/briorc.exe"
  File "${OUT}/Plugins/dsp_zandor.dll"
  File "${OUT}/Plugins/dsp_cathedra.dll"
  File "${OUT}/Plugins/vis_glaze.dll"
  File "${OUT}/Plugins/vis_lumen.dll"
  File "${OUT}/Plugins/VisLumen.txt"
  File "${OUT}/Plugins/cuemark.exe"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Plugins" 1
SectionEnd

Section /o "DSP bridge for players of the later DSP interface" SecBridge
  SetOutPath "$INSTDIR\Plugins"
  File "${OUT}/Plugins/dsp_bridge.dll"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Bridge" 1
SectionEnd

Section "Soiree (party playlist controller)" SecSoiree
  SetOutPath "$INSTDIR\Soiree"
  File "${OUT}/Soiree/soiree.exe"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Soiree" 1
SectionEnd

Section "flashtool (modem firmware upgrade)" SecFlashtool
  SetOutPath "$INSTDIR\flashtool"
  File "${OUT}/flashtool/flashtool.exe"
  File "${OUT}/flashtool/flashpack.exe"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Flashtool" 1
SectionEnd

Section "-Uninstaller"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Waits until the player's window is gone: the user closes the player and retries, or cancels.
; A silent run cannot ask: it ends at once with exit code 3.
!macro WaitForPlayerClosed UN
Function ${UN}WaitForPlayerClosed
  retry:
  FindWindow $R0 "${PLAYER_WINDOW_CLASS}"
  ${If} $R0 == 0
    Return
  ${EndIf}
  ${If} ${Silent}
    SetErrorLevel 3
    Quit
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "The player is running and holds the plug-ins open.$\r$\nClose it, then choose Retry." IDRETRY retry
  SetErrorLevel 3
  Quit
FunctionEnd
!macroend
!insertmacro WaitForPlayerClosed ""
!insertmacro WaitForPlayerClosed "un."

; The suite has one uninstall record: an install into a folder other than the recorded one would
; orphan the first copy, so it is refused (on the folder page the user may choose again).
; Sets $R1 to 1 when the folder may be used.
Function CheckInstallFolder
  StrCpy $R1 1
  ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R2 == ""
  ${OrIf} $R2 == $INSTDIR
    Return
  ${EndIf}
  StrCpy $R1 0
  MessageBox MB_OK|MB_ICONSTOP "The plug-in suite is already installed in $R2.$\r$\nUninstall it there first, or install into that folder again." /SD IDOK
  ${If} ${Silent}
    SetErrorLevel 2
    Quit
  ${EndIf}
  Abort  ; stays on the folder page
FunctionEnd

Function .onInit
  ; An explicit /D= wins; otherwise the player's folder, from its own key: the user's first, then
  ; the machine's. (NSIS has set $INSTDIR from /D= before this runs.)
  ${If} $INSTDIR == "${DEFAULT_DIR}"
    ReadRegStr $0 HKCU "${PLAYER_KEY}" ""
    ${If} $0 == ""
      ReadRegStr $0 HKLM "${PLAYER_KEY}" ""
    ${EndIf}
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\*.*"
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
  ; /BRIDGE selects the bridge (for silent installs, where no components page is shown).
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/BRIDGE" $2
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecBridge}
  ${EndIf}
  Call WaitForPlayerClosed
  ; A silent install shows no folder page: its folder is final here.
  ${If} ${Silent}
    Call CheckInstallFolder
  ${EndIf}
FunctionEnd

Function un.onInit
  Call un.WaitForPlayerClosed
FunctionEnd

; Takes away the files of the recorded components and nothing else: the player's plugin.ini, the
; plug-ins' own settings files, recordings, lyrics and lists stay, and so do the folders holding them.
Section "Uninstall"
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Plugins"
  ${If} $0 == 1
    Delete /REBOOTOK "$INSTDIR\Plugins\dsp_brio.dll"
    Delete /REBOOTOK "$INSTDIR\Plugins\briorc.exe"
    Delete /REBOOTOK "$INSTDIR\Plugins\dsp_zandor.dll"
    Delete /REBOOTOK "$INSTDIR\Plugins\dsp_cathedra.dll"
    Delete /REBOOTOK "$INSTDIR\Plugins\vis_glaze.dll"
    Delete /REBOOTOK "$INSTDIR\Plugins\vis_lumen.dll"
    Delete /REBOOTOK "$INSTDIR\Plugins\VisLumen.txt"
    Delete /REBOOTOK "$INSTDIR\Plugins\cuemark.exe"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Bridge"
  ${If} $0 == 1
    Delete /REBOOTOK "$INSTDIR\Plugins\dsp_bridge.dll"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Soiree"
  ${If} $0 == 1
    Delete /REBOOTOK "$INSTDIR\Soiree\soiree.exe"
    RMDir "$INSTDIR\Soiree"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Flashtool"
  ${If} $0 == 1
    Delete /REBOOTOK "$INSTDIR\flashtool\flashtool.exe"
    Delete /REBOOTOK "$INSTDIR\flashtool\flashpack.exe"
    RMDir "$INSTDIR\flashtool"
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} ${RebootFlag}
    DetailPrint "Some files were in use; Windows removes them when it restarts."
    MessageBox MB_OK|MB_ICONINFORMATION "Some of the suite's files were in use and could not be removed now.$\r$\nWindows removes them when it restarts." /SD IDOK
  ${EndIf}
SectionEnd
