// The DLL the player loads: its export, header and module record, and the entries that hand
// over to CathedraPlugin.
#include <windows.h>

#include "cathedra/cathedra_plugin.h"
#include "dialog.h"
#include "player_api/winamp_dsp.h"
#include "win32common/ini_settings.h"
#include "win32common/entry_guard.h"
#include "win32common/module_path.h"
#include "win32common/plugin_files.h"

namespace {

CathedraPlugin g_plugin;

constexpr DWORD kSplashMilliseconds = 2000;

void __cdecl cathedra_config(WinampDSPModule* m) {
  const HWND parent = m ? m->parent : nullptr;
  if (!g_plugin.loaded()) {
    MessageBoxA(parent, "Cathedra must be loaded to be configured.", "Cathedra Setup", MB_OK);
    return;
  }
  guarded([&] { run_setup_dialog(static_cast<HINSTANCE>(library_of(m)), parent, g_plugin); });
}

int __cdecl cathedra_init(WinampDSPModule* m) {
  guarded([&] {
    IniSettings settings = settings_for(m);
    g_plugin.init(settings);
  });
  show_splash(static_cast<HINSTANCE>(library_of(m)), kSplashMilliseconds);
  return 0;
}

int __cdecl cathedra_start(WinampDSPModule* m) {
  guarded([&] { g_plugin.start(StreamFormat{m->sample_rate, m->channels}); });
  return 0;
}

void __cdecl cathedra_process(WinampDSPModule* m, short* samples) {
  g_plugin.process(reinterpret_cast<int16_t*>(samples), m->frames, m->channels, m->sample_rate);
}

void __cdecl cathedra_spectrum1(WinampDSPModule* m, unsigned char* data) {
  g_plugin.filter_spectrum(data, m->channels, kDspSpectrum1Bytes);
}

void __cdecl cathedra_spectrum2(WinampDSPModule* m, unsigned char* data) {
  g_plugin.filter_spectrum(data, m->channels, kDspSpectrum2Bytes);
}

void __cdecl cathedra_quit(WinampDSPModule* m) {
  guarded([&] {
    IniSettings settings = settings_for(m);
    g_plugin.quit(settings);
  });
}

WinampDSPModule g_module = {
    .description = "Cathedra 1.0.0",
    .config = cathedra_config,
    .init = cathedra_init,
    .start = cathedra_start,
    .process = cathedra_process,
    .spectrum1 = cathedra_spectrum1,
    .spectrum2 = cathedra_spectrum2,
    .quit = cathedra_quit,
};

WinampDSPModule* __cdecl cathedra_get_module(int index) { return index == 0 ? &g_module : nullptr; }

WinampDSPHeader g_header = {.version = kDspHeaderVersion, .description = "Cathedra 1.0.0", .get_module = cathedra_get_module};

}  // namespace

extern "C" __declspec(dllexport) WinampDSPHeader* __cdecl winampDSPGetHeader() { return &g_header; }
