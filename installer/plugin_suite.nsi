; The suite's installer: puts the plug-ins and their companions into the player's Plugins folder,
; Soiree and flashtool into folders of their own beside it, and registers an uninstaller that takes
; away exactly what was installed. The player's folder comes from the player's registry key
; (HKCU, then HKLM "Software\Winamp", default value), else from the user on the folder page.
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

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Winamp"
ShowInstDetails show
ShowUninstDetails show

!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_DIRECTORYPAGE_TEXT_TOP "Choose the folder of the player (the one that holds its Plugins folder)."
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

Function .onInit
  ; The player's folder, from its own key: the user's first, then the machine's.
  ReadRegStr $0 HKCU "${PLAYER_KEY}" ""
  ${If} $0 == ""
    ReadRegStr $0 HKLM "${PLAYER_KEY}" ""
  ${EndIf}
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\*.*"
    StrCpy $INSTDIR $0
  ${EndIf}
  ; /BRIDGE selects the bridge (for silent installs, where no components page is shown).
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/BRIDGE" $2
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecBridge}
  ${EndIf}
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
SectionEnd
