// A first-interface DSP plug-in that misbehaves in one way, chosen when it is built:
// BROKEN_INIT_FAILS  its module's initialisation reports failure;
// BROKEN_NO_MODULE   its header offers no module;
// BROKEN_BOTH_EXPORTS it exports the later interface's header too (it is then no plug-in to bridge).
// Its processing negates the samples, so a test sees whether it ran. It also tells a test (through
// the export probe_seen) the thread error mode it was loaded under and whether its configuration
// entry found its own library in the module record.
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

// Seen by the probe: the error mode at load, -1 where the system cannot tell; the instance at the
// last configuration call, 1 its own library, 0 anything else, -1 before any call.
struct Seen {
  long error_mode_at_load = -1;
  long config_had_own_instance = -1;
};
Seen g_seen;
HMODULE g_self = nullptr;

void __cdecl probe_config(WinampDSPModule* m) {
  g_seen.config_had_own_instance = m->instance == g_self;
  m->instance = nullptr;  // so that each call shows what its caller set
}

WinampDSPModule g_module = {
    .description = "Broken probe module",
    .config = probe_config,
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
// 0: the error mode at load; 1: the instance at the last configuration call.
extern "C" __declspec(dllexport) long __cdecl probe_seen(int what) {
  return what == 0 ? g_seen.error_mode_at_load : g_seen.config_had_own_instance;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_self = instance;
    using GetThreadErrorModeFn = DWORD(WINAPI*)();
    auto get_mode = reinterpret_cast<GetThreadErrorModeFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadErrorMode")));
    if (get_mode) g_seen.error_mode_at_load = static_cast<long>(get_mode());
  }
  return TRUE;
}
#ifdef BROKEN_BOTH_EXPORTS
extern "C" __declspec(dllexport) WinampDSPHeader2* __cdecl winampDSPGetHeader2() { return &g_header2; }
#endif
