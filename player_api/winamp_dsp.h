#pragma once
// Records through which the player meets its DSP plug-ins. Every field is one 32-bit word
// on the i686 target; the entries are plain C (cdecl) function pointers. Fields start empty, so
// a plug-in fills its records with designated initialisers naming only what it provides.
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
  const char* description = nullptr;
  HWND parent = nullptr;          // filled by the player
  HINSTANCE instance = nullptr;   // filled by the player
  int sample_rate = 0;            // filled by the player
  int channels = 0;               // filled by the player before every processing call
  int frames = 0;                 // filled by the player before every processing call
  DspConfigFn config = nullptr;
  DspInitFn init = nullptr;
  DspStartFn start = nullptr;
  DspProcessFn process = nullptr;
  DspSpectrumFn spectrum1 = nullptr;  // one block of kDspSpectrum1Bytes per channel
  DspSpectrumFn spectrum2 = nullptr;  // one block of kDspSpectrum2Bytes per channel
  DspQuitFn quit = nullptr;
  void* user_data = nullptr;
};

typedef WinampDSPModule*(__cdecl* DspGetModuleFn)(int index);

struct WinampDSPHeader {
  int version = 0;  // kDspHeaderVersion
  const char* description = nullptr;
  DspGetModuleFn get_module = nullptr;  // null past the last module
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
