// The DLL the player loads: its export, header and module record, and the entries that hand
// over to CathedraPlugin.
#include <windows.h>

#include "cathedra/cathedra_plugin.h"
#include "dialog.h"
#include "player_api/winamp_dsp.h"
#include "win32common/dsp_entries.h"
#include "win32common/module_path.h"

namespace {

constexpr DWORD kSplashMilliseconds = 2000;

struct CathedraShell {
  CathedraPlugin plugin;

  void config(WinampDSPModule* m) {
    const HWND parent = m ? m->parent : nullptr;
    // The host can ask for configuration before init has run; the dialog needs a loaded plugin, so
    // that case ends with a message box.
    if (!plugin.loaded()) {
      MessageBoxA(parent, "Cathedra must be loaded to be configured.", "Cathedra Setup", MB_OK);
      return;
    }
    run_setup_dialog(static_cast<HINSTANCE>(library_of(m)), parent, plugin);
  }
  int init(WinampDSPModule* m, IniSettings& settings) {
    plugin.init(settings);
    // Runs on the calling thread, so init returns only after the two seconds are over; the
    // settings are already loaded by then.
    show_splash(static_cast<HINSTANCE>(library_of(m)), kSplashMilliseconds);
    return 0;
  }
  int start(WinampDSPModule* m) {
    plugin.start(StreamFormat{m->sample_rate, m->channels});
    return 0;
  }
  void process(WinampDSPModule* m, int16_t* samples) {
    // Rate and channel count are passed again with each block, read from the module record at that
    // moment and not remembered from start.
    plugin.process(samples, m->frames, m->channels, m->sample_rate);
  }
  void spectrum(WinampDSPModule* m, unsigned char* data, int bytes) { plugin.filter_spectrum(data, m->channels, bytes); }
  void quit(WinampDSPModule*, IniSettings& settings) { plugin.quit(settings); }
};
// Needs static storage, because DspEntries takes it as a template argument.
CathedraShell g_shell;

WinampDSPModule g_module = DspEntries<g_shell>::record("Cathedra 1.0.0");
// Index 0 yields the record, index 1 null.
WinampDSPHeader g_header = {.version = kDspHeaderVersion, .description = "Cathedra 1.0.0", .get_module = only_module<&g_module>};

}  // namespace

extern "C" __declspec(dllexport) WinampDSPHeader* __cdecl winampDSPGetHeader() { return &g_header; }
