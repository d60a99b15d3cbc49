// A first-interface DSP plug-in that misbehaves in one way, chosen when it is built:
// BROKEN_INIT_FAILS  its module's initialisation reports failure;
// BROKEN_NO_MODULE   its header offers no module;
// BROKEN_BOTH_EXPORTS it exports the later interface's header too (it is then no plug-in to bridge).
// Its processing negates the samples, so a test sees whether it ran.
#include <windows.h>

#include "player_api/winamp_dsp.h"
#include "player_api/winamp_dsp2.h"

namespace {

int __cdecl probe_init(WinampDSPModule*) {
#ifdef BROKEN_INIT_FAILS
  return 1;
#else
  return 0;
#endif
}
int __cdecl probe_start(WinampDSPModule*) { return 0; }
void __cdecl probe_process(WinampDSPModule* m, short* s) {
  for (int i = 0; i < m->frames * m->channels; ++i) s[i] = static_cast<short>(~s[i]);
}
void __cdecl probe_quit(WinampDSPModule*) {}

WinampDSPModule g_module = {
    .description = "Broken probe module",
    .init = probe_init,
    .start = probe_start,
    .process = probe_process,
    .quit = probe_quit,
};

#ifdef BROKEN_NO_MODULE
constexpr bool kOffersModule = false;
#else
constexpr bool kOffersModule = true;
#endif

WinampDSPModule* __cdecl probe_get_module(int index) { return kOffersModule && index == 0 ? &g_module : nullptr; }

WinampDSPHeader g_header = {
    .version = kDspHeaderVersion,
    .description = "Broken probe",
    .get_module = probe_get_module,
};

#ifdef BROKEN_BOTH_EXPORTS
WinampDSPModule2* __cdecl probe_get_module2(int) { return nullptr; }
WinampDSPHeader2 g_header2 = {
    .version = kDsp2HeaderVersion,
    .description = "Broken probe (later interface)",
    .get_module = probe_get_module2,
};
#endif

}  // namespace

extern "C" __declspec(dllexport) WinampDSPHeader* __cdecl winampDSPGetHeader() { return &g_header; }
#ifdef BROKEN_BOTH_EXPORTS
extern "C" __declspec(dllexport) WinampDSPHeader2* __cdecl winampDSPGetHeader2() { return &g_header2; }
#endif
