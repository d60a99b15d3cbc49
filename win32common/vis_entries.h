#pragma once
// The header record of a visualization plug-in and its list of modules. The modules themselves
// are written with named fields, so that each value stands beside what it means:
//
//   WinampVisModule g_module = {.description = "My module", .latency_ms = 25, .delay_ms = 25,
//                               .waveform_channels = 2, .config = my_config, .init = my_init,
//                               .render = my_render, .quit = my_quit};
//   WinampVisHeader g_header = vis_header("My plug-in", module_list<&g_module>);
//   extern "C" __declspec(dllexport) WinampVisHeader* __cdecl winampVisGetHeader() { return &g_header; }
#include "player_api/winamp_vis.h"

// The header's module list: the modules in order, null past the end. The player calls it with a
// stack aligned to 4 bytes only, so it realigns the stack as every other way in must.
template <WinampVisModule*... modules>
__attribute__((force_align_arg_pointer)) WinampVisModule* __cdecl module_list(int index) {
  WinampVisModule* const list[] = {modules...};
  return index >= 0 && index < static_cast<int>(sizeof...(modules)) ? list[index] : nullptr;
}

constexpr WinampVisHeader vis_header(const char* description, VisGetModuleFn get_module) {
  return {.version = kVisHeaderVersion, .description = description, .get_module = get_module};
}
