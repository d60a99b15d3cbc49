// The DLL the player loads: its export, header and module record, and the entries that hand
// over to the pad engine and the setup dialog.
#include <windows.h>

#include <atomic>
#include <string>

#include "common/path_util.h"
#include "player_api/winamp_dsp.h"
#include "setup_dialog.h"
#include "win32common/dsp_entries.h"
#include "win32common/module_path.h"
#include "win32common/plugin_files.h"
#include "zandor/pad_engine.h"
#include "zandor/pad_settings.h"

namespace {

PadEngine g_engine;
std::atomic<bool> g_config_running{false};

struct ZandorShell {
  void config(WinampDSPModule* m) {
    HWND parent = m ? m->parent : nullptr;
    if (!g_engine.initialised()) {
      MessageBoxA(parent, "FX Module must be loaded to be configured.", "FX Module Setup", MB_OK);
      return;
    }
    // One dialog at a time; a second request only brings it forward.
    if (g_config_running.exchange(true)) {
      if (HWND open = FindWindowA("#32770", "FX Module Setup")) SetForegroundWindow(open);
      return;
    }
    run_setup_dialog(static_cast<HINSTANCE>(this_module()), parent, g_engine);
    g_config_running.store(false);
  }
  int init(WinampDSPModule* m, IniSettings& ini) {
    PadSettings settings;
    SlotPaths paths;
    load_pad_settings(ini, settings, paths);
    g_engine.init(folder_with_backslash(module_file_name(library_of(m))), settings, paths);
    return 0;
  }
  int start(WinampDSPModule* m) {
    g_engine.start(m->frames > 0 ? m->frames : 576);
    return 0;
  }
  void process(WinampDSPModule* m, int16_t* samples) { g_engine.process(samples, m->frames, m->channels, m->sample_rate); }
  void quit(WinampDSPModule*, IniSettings& ini) {
    g_engine.quit();
    save_pad_settings(ini, g_engine.settings(), g_engine.slot_paths());
  }
};
ZandorShell g_shell;

WinampDSPModule g_module = DspEntries<g_shell>::record("Zandor FX Module 1.01");
WinampDSPHeader g_header = {.version = kDspHeaderVersion, .description = "Zandor 1.01", .get_module = only_module<&g_module>};

}  // namespace

extern "C" __declspec(dllexport) WinampDSPHeader* __cdecl winampDSPGetHeader() { return &g_header; }
