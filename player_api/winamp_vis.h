/*
 * Lays out the memory that the player and a visualization plug-in share. The exported function
 * returns a header, whose get_module hands out module records holding both the data the plug-in
 * draws from and the entries the player calls. The two sides are built separately, so field order
 * and size are the contract; the assertions at the end pin it for 32-bit Windows.
 */
#pragma once
// Records through which the player meets its visualization plug-ins (32-bit words, cdecl entries).
#include <windows.h>

#include <cstddef>

extern "C" {

struct WinampVisModule;

typedef void(__cdecl* VisConfigFn)(WinampVisModule*);
typedef int(__cdecl* VisInitFn)(WinampVisModule*);    // 0 = success
typedef int(__cdecl* VisRenderFn)(WinampVisModule*);  // once per frame, returns 0
typedef void(__cdecl* VisQuitFn)(WinampVisModule*);

struct WinampVisModule {
  const char* description = nullptr;
  HWND parent = nullptr;  // the player's main window
  HINSTANCE instance = nullptr;
  int sample_rate = 0;
  int channels = 0;
  int latency_ms = 0;
  int delay_ms = 0;
  int spectrum_channels = 0;
  int waveform_channels = 0;
  // Each array takes 2 * 576 = 1152 bytes, so changing a bound shifts all the fields behind it.
  unsigned char spectrum_data[2][576] = {};  // lowest frequency first
  unsigned char waveform_data[2][576] = {};
  VisConfigFn config = nullptr;
  VisInitFn init = nullptr;
  VisRenderFn render = nullptr;
  VisQuitFn quit = nullptr;
  void* user_data = nullptr;
};

typedef WinampVisModule*(__cdecl* VisGetModuleFn)(int index);

struct WinampVisHeader {
  int version = 0;  // kVisHeaderVersion
  const char* description = nullptr;
  VisGetModuleFn get_module = nullptr;
};

typedef WinampVisHeader*(__cdecl* VisGetHeaderFn)();

}  // extern "C"

constexpr int kVisHeaderVersion = 0x101;
constexpr const char* kVisExportName = "winampVisGetHeader";

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(WinampVisHeader) == 12);
static_assert(offsetof(WinampVisModule, spectrum_data) == 36);
static_assert(offsetof(WinampVisModule, waveform_data) == 36 + 1152);
static_assert(offsetof(WinampVisModule, config) == 36 + 2304);
// Nine 4-byte fields, two 1152-byte arrays and five pointers make 2360 bytes.
static_assert(sizeof(WinampVisModule) == 36 + 2304 + 20);
#endif
