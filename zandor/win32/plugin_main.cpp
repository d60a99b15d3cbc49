// The DLL the player loads: its export, header and module record, and the entries that hand
// over to the pad engine and the setup dialog.
#include <windows.h>

#include <atomic>
#include <string>

#include "common/path_util.h"
#include "player_api/winamp_dsp.h"
#include "setup_dialog.h"
#include "win32common/ini_settings.h"
#include "win32common/module_path.h"
#include "win32common/plugin_files.h"
#include "zandor/pad_engine.h"
#include "zandor/pad_settings.h"

namespace {

PadEngine g_engine;
std::atomic<bool> g_config_running{false};

void __cdecl zandor_config(WinampDSPModule* m) {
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

int __cdecl zandor_init(WinampDSPModule* m) {
  IniSettings ini = settings_for(m);
  PadSettings settings;
  SlotPaths paths;
  load_pad_settings(ini, settings, paths);
  g_engine.init(folder_with_backslash(module_file_name(library_of(m))), settings, paths);
  return 0;
}

int __cdecl zandor_start(WinampDSPModule* m) {
  g_engine.start(m->frames > 0 ? m->frames : 576);
  return 0;
}

void __cdecl zandor_process(WinampDSPModule* m, short* samples) {
  g_engine.process(reinterpret_cast<int16_t*>(samples), m->frames, m->channels, m->sample_rate);
}

// The spectrum hooks leave the data as it is.
void __cdecl zandor_spectrum(WinampDSPModule*, unsigned char*) {}

void __cdecl zandor_quit(WinampDSPModule* m) {
  g_engine.quit();
  IniSettings ini = settings_for(m);
  save_pad_settings(ini, g_engine.settings(), g_engine.slot_paths());
}

WinampDSPModule g_module = {
    .description = "Zandor FX Module 1.01",
    .config = zandor_config,
    .init = zandor_init,
    .start = zandor_start,
    .process = zandor_process,
    .spectrum1 = zandor_spectrum,
    .spectrum2 = zandor_spectrum,
    .quit = zandor_quit,
};

WinampDSPModule* __cdecl zandor_get_module(int index) { return index == 0 ? &g_module : nullptr; }

WinampDSPHeader g_header = {.version = kDspHeaderVersion, .description = "Zandor 1.01", .get_module = zandor_get_module};

}  // namespace

extern "C" __declspec(dllexport) WinampDSPHeader* __cdecl winampDSPGetHeader() { return &g_header; }
