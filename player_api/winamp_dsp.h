#pragma once
// Records through which the player meets its DSP plug-ins. Every field is one 32-bit word
// on the i686 target; the entries are plain C (cdecl) function pointers.
#include <windows.h>

#include <cstddef>

extern "C" {

struct WinampDSPModule;

typedef void(__cdecl* DspConfigFn)(WinampDSPModule*);
typedef int(__cdecl* DspInitFn)(WinampDSPModule*);       // 0 = success
typedef int(__cdecl* DspStartFn)(WinampDSPModule*);      // before a stream's first block
typedef void(__cdecl* DspProcessFn)(WinampDSPModule*, short* samples);  // in place, frames kept
typedef void(__cdecl* DspSpectrumFn)(WinampDSPModule*, unsigned char* data);
typedef void(__cdecl* DspQuitFn)(WinampDSPModule*);

struct WinampDSPModule {
  const char* description;
  HWND parent;            // filled by the player
  HINSTANCE instance;     // filled by the player
  int sample_rate;        // filled by the player
  int channels;           // filled by the player before every processing call
  int frames;             // filled by the player before every processing call
  DspConfigFn config;
  DspInitFn init;
  DspStartFn start;
  DspProcessFn process;
  DspSpectrumFn spectrum1;  // one block of kDspSpectrum1Bytes per channel
  DspSpectrumFn spectrum2;  // one block of kDspSpectrum2Bytes per channel
  DspQuitFn quit;
  void* user_data;
};

typedef WinampDSPModule*(__cdecl* DspGetModuleFn)(int index);

struct WinampDSPHeader {
  int version;  // kDspHeaderVersion
  const char* description;
  DspGetModuleFn get_module;  // null past the last module
};

typedef WinampDSPHeader*(__cdecl* DspGetHeaderFn)();

}  // extern "C"

constexpr int kDspHeaderVersion = 16;
constexpr int kDspSpectrum1Bytes = 2304;
constexpr int kDspSpectrum2Bytes = 4608;
constexpr const char* kDspExportName = "winampDSPGetHeader";

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(WinampDSPHeader) == 12);
static_assert(sizeof(WinampDSPModule) == 56);
static_assert(offsetof(WinampDSPModule, sample_rate) == 12);
static_assert(offsetof(WinampDSPModule, frames) == 20);
static_assert(offsetof(WinampDSPModule, config) == 24);
static_assert(offsetof(WinampDSPModule, process) == 36);
static_assert(offsetof(WinampDSPModule, quit) == 48);
static_assert(offsetof(WinampDSPModule, user_data) == 52);
#endif
