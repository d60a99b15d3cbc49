// The library the player loads: its export, header and module record, and the entries that hand
// over to the lyrics window.
#include <windows.h>

#include "config_dialog.h"
#include "lumen_display.h"
#include "player_api/winamp_vis.h"
#include "vislumen/display_texts.h"
#include "win32common/entry_guard.h"

namespace {

void __cdecl lumen_config_entry(WinampVisModule* m) { guarded([&] { run_config_dialog(m); }); }
int __cdecl lumen_init_entry(WinampVisModule* m) { return lumen_init(m); }
int __cdecl lumen_render_entry(WinampVisModule* m) { return lumen_render(m); }
void __cdecl lumen_quit_entry(WinampVisModule* m) { lumen_quit(m); }

WinampVisModule make_module() {
  WinampVisModule m{};
  m.description = kModuleDescription;
  m.latency_ms = 25;
  m.delay_ms = 25;
  m.spectrum_channels = 0;
  m.waveform_channels = 2;  // asked for, never read
  m.config = lumen_config_entry;
  m.init = lumen_init_entry;
  m.render = lumen_render_entry;
  m.quit = lumen_quit_entry;
  return m;
}

WinampVisModule g_module = make_module();

WinampVisModule* __cdecl lumen_get_module(int index) { return index == 0 ? &g_module : nullptr; }

WinampVisHeader g_header = {kVisHeaderVersion, kPluginDescription, lumen_get_module};

}  // namespace

extern "C" __declspec(dllexport) WinampVisHeader* __cdecl winampVisGetHeader() { return &g_header; }
