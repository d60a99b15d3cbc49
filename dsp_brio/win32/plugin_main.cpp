// The DLL the player loads: its export, header and module record, and the entries that hand
// over to BrioPlugin.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "dsp_brio/brio_plugin.h"
#include "player_api/winamp_dsp.h"
#include "resource.h"
#include "win32common/dialog_data.h"
#include "win32common/dsp_entries.h"
#include "win32common/module_path.h"
#include "win32common/plugin_files.h"
#include "win32common/win32_shared_memory.h"

namespace {

// Members are constructed in the order they are declared, so memory has to stand above plugin,
// whose initializer takes it. Destruction runs the other way round, and the plugin goes first.
struct BrioGlobals {
  Win32SharedMemory memory;
  BrioPlugin plugin{memory};
};
BrioGlobals g_brio;

class MessageBoxNotifier : public BrioNotifier {
 public:
  void message(const char* text) override { MessageBoxA(nullptr, text, "Brio", MB_OK); }
};

void start_remote(HWND dialog, HMODULE library) {
  // The full path beside the DLL is used, so the player's current folder plays no part in which
  // program starts.
  const std::string path = module_sibling(library, "briorc.exe");
  const HINSTANCE result = ShellExecuteA(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success with a value above 32; 32 and below are error codes, not real
  // handles.
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    const std::string text = "Can't execute '" + path + "'";
    MessageBoxA(dialog, text.c_str(), "Brio", MB_OK);
  }
}

INT_PTR CALLBACK about_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  const WinampDSPModule* module = dialog_data<WinampDSPModule>(dialog, msg, lparam);
  switch (msg) {
    case WM_INITDIALOG:
      // A is selected each time the dialog opens, even when the plug-in is on channel B.
      CheckRadioButton(dialog, IDC_CHANNEL_A, IDC_CHANNEL_B, IDC_CHANNEL_A);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      // Escape and the close box arrive as IDCANCEL too, so this branch covers every ordinary way
      // to close the dialog.
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
      } else if ((id == IDC_CHANNEL_A || id == IDC_CHANNEL_B) && code == BN_CLICKED) {
        g_brio.plugin.switch_channel(id == IDC_CHANNEL_A ? 0 : 1);
      } else if (id == IDC_START_RC && code == BN_CLICKED) {
        start_remote(dialog, library_of(module));
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The shell has no data of its own: the state lives in g_brio, which the dialog procedure reaches
// as well. It is a global object because DspEntries takes it as a template argument.
struct BrioShell {
  void config(WinampDSPModule* m) {
    run_modal_dialog(static_cast<HINSTANCE>(library_of(m)), "About Brio", m ? m->parent : nullptr, about_proc, m);
  }
  int init(WinampDSPModule*, IniSettings& settings) {
    MessageBoxNotifier notify;
    return g_brio.plugin.init(settings, notify);
  }
  int start(WinampDSPModule* m) { return g_brio.plugin.start(m->sample_rate); }
  // Frames and channels are read from the module record at each call, while the sample rate is
  // taken only in start.
  void process(WinampDSPModule* m, int16_t* samples) { g_brio.plugin.process(samples, m->frames, m->channels); }
  void quit(WinampDSPModule*, IniSettings& settings) {
    MessageBoxNotifier notify;
    g_brio.plugin.quit(settings, notify);
  }
};
BrioShell g_shell;

WinampDSPModule g_module = DspEntries<g_shell>::record("Brio");
WinampDSPHeader g_header = {.version = kDspHeaderVersion, .description = "Brio v1.5", .get_module = only_module<&g_module>};

}  // namespace

// C linkage keeps the name free of C++ mangling, since the player looks the export up by name.
extern "C" __declspec(dllexport) WinampDSPHeader* __cdecl winampDSPGetHeader() { return &g_header; }
