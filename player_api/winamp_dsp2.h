#pragma once
// Records of the later DSP plug-in interface, which newer players host: a different module record
// whose processing entry takes the block's format as arguments and may change the frame count.
// Every field is one 32-bit word on the i686 target; the entries are plain C (cdecl) function pointers.
#include <windows.h>

#include <cstddef>

extern "C" {

struct WinampDSPModule2;

typedef void(__cdecl* Dsp2ConfigFn)(WinampDSPModule2*);
typedef int(__cdecl* Dsp2InitFn)(WinampDSPModule2*);  // 0 = success
// Changes the samples in place; returns the frames it leaves in the buffer (the buffer holds
// twice `frames`).
typedef int(__cdecl* Dsp2ProcessFn)(WinampDSPModule2*, short* samples, int frames, int bits_per_sample,
                                    int channels, int sample_rate);
typedef void(__cdecl* Dsp2QuitFn)(WinampDSPModule2*);

struct WinampDSPModule2 {
  const char* description = nullptr;
  HWND parent = nullptr;         // filled by the player
  HINSTANCE instance = nullptr;  // filled by the player
  Dsp2ConfigFn config = nullptr;
  Dsp2InitFn init = nullptr;
  Dsp2ProcessFn process = nullptr;
  Dsp2QuitFn quit = nullptr;
  void* user_data = nullptr;
};

typedef WinampDSPModule2*(__cdecl* Dsp2GetModuleFn)(int index);
typedef int(__cdecl* Dsp2HostHookFn)(int);

struct WinampDSPHeader2 {
  int version = 0;  // kDsp2HeaderVersion
  const char* description = nullptr;
  Dsp2GetModuleFn get_module = nullptr;  // null past the last module
  Dsp2HostHookFn host_hook = nullptr;    // read by newer players only; may stay null
};

typedef WinampDSPHeader2*(__cdecl* Dsp2GetHeaderFn)();

}  // extern "C"

constexpr int kDsp2HeaderVersion = 0x20;
constexpr const char* kDsp2ExportName = "winampDSPGetHeader2";

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(WinampDSPHeader2) == 16);
static_assert(sizeof(WinampDSPModule2) == 32);
static_assert(offsetof(WinampDSPModule2, config) == 12);
static_assert(offsetof(WinampDSPModule2, process) == 20);
static_assert(offsetof(WinampDSPModule2, user_data) == 28);
#endif
