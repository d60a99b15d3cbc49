// The library the player loads: its export, header and module record, and the entries that hand
// over to the lyrics window.
#include <windows.h>

#include "config_dialog.h"
#include "lumen_display.h"
#include "vislumen/display_texts.h"
#include "win32common/entry_guard.h"
#include "win32common/vis_entries.h"

namespace {

void __cdecl lumen_config_entry(WinampVisModule* m) { guarded([&] { run_config_dialog(m); }); }
int __cdecl lumen_init_entry(WinampVisModule* m) { return lumen_init(m); }
int __cdecl lumen_render_entry(WinampVisModule* m) { return lumen_render(m); }
void __cdecl lumen_quit_entry(WinampVisModule* m) { lumen_quit(m); }

WinampVisModule g_module = {.description = kModuleDescription,
                            .latency_ms = 25,
                            .delay_ms = 25,
                            .spectrum_channels = 0,
                            .waveform_channels = 2,  // asked for, never read
                            .config = lumen_config_entry,
                            .init = lumen_init_entry,
                            .render = lumen_render_entry,
                            .quit = lumen_quit_entry};

WinampVisHeader g_header = vis_header(kPluginDescription, module_list<&g_module>);

}  // namespace

extern "C" __declspec(dllexport) WinampVisHeader* __cdecl winampVisGetHeader() { return &g_header; }
