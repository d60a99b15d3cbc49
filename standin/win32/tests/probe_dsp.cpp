// A DSP plug-in that records how the host calls it, into "calls.log" beside itself, and inverts
// the samples so that the rendered file shows it ran. PROBE_VERSION sets its header version;
// PROBE_NO_EXPORT builds it without the export; PROBE_SLOW_CLOSE_MS gives its configuration entry a
// window that takes that long to close, as a dialog does on a slow machine.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "player_api/winamp_dsp.h"
#include "win32common/dsp_entries.h"
#include "win32common/module_path.h"

namespace {

void log_line(const char* fmt, int a = 0, int b = 0, int c = 0) {
  const std::string path = module_sibling(this_module(), "calls.log");
  if (std::FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, fmt, a, b, c);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

#ifndef PROBE_SLOW_CLOSE_MS
void probe_config(WinampDSPModule*) { log_line("config"); }
#else
LRESULT CALLBACK slow_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    Sleep(PROBE_SLOW_CLOSE_MS);
    DestroyWindow(hwnd);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
void probe_config(WinampDSPModule* m) {
  log_line("config");
  WNDCLASSA wc{};
  wc.lpfnWndProc = slow_window_proc;
  wc.hInstance = this_module();
  wc.lpszClassName = "ProbeSlowConfig";
  RegisterClassA(&wc);
  CreateWindowA("ProbeSlowConfig", "Probe setup", WS_POPUP, 0, 0, 10, 10, m->parent, nullptr, this_module(), nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  log_line("config ended");
}
#endif
void check_zero(const char* which, unsigned char* data, int bytes) {
  int nonzero = 0;
  for (int i = 0; i < bytes; ++i) nonzero += data[i] != 0;
  data[bytes - 1] = 0xAB;  // the last byte of the buffer must be writable
  log_line(which, nonzero);
}

struct Probe {
  void config(WinampDSPModule* m) { probe_config(m); }
  int init(WinampDSPModule* m, IniSettings&) {
    log_line("init parent=%d instance=%d", m->parent != nullptr, m->instance == this_module());
    // What a tool in another process reads as the player's title (the caption as stored) must be
    // what the player answers when asked.
    char asked[64] = {};
    wchar_t stored[64] = {};
    SendMessageA(m->parent, WM_GETTEXT, sizeof asked, reinterpret_cast<LPARAM>(asked));
    InternalGetWindowText(m->parent, stored, 64);
    std::string stored_narrow;
    for (const wchar_t* w = stored; *w; ++w) stored_narrow += static_cast<char>(*w);
    log_line(stored_narrow == asked ? "title agrees" : "title differs");
    return 0;
  }
  int start(WinampDSPModule* m) {
    log_line("start rate=%d channels=%d", m->sample_rate, m->channels);
    return 0;
  }
  void process(WinampDSPModule* m, int16_t* s) {
    log_line("process frames=%d channels=%d", m->frames, m->channels);
    for (int i = 0; i < m->frames * m->channels; ++i) s[i] = static_cast<int16_t>(~s[i]);
  }
  void spectrum(WinampDSPModule* m, unsigned char* d, int bytes) {
    check_zero(bytes == kDspSpectrum1Bytes ? "spectrum1 nonzero=%d" : "spectrum2 nonzero=%d", d, bytes * m->channels);
  }
  void quit(WinampDSPModule*, IniSettings&) { log_line("quit"); }
};
Probe g_probe;

WinampDSPModule g_module = DspEntries<g_probe>::record("Probe module");
WinampDSPHeader g_header = {.version = PROBE_VERSION, .description = "Probe DSP", .get_module = only_module<&g_module>};

}  // namespace

#ifndef PROBE_NO_EXPORT
extern "C" __declspec(dllexport) WinampDSPHeader* __cdecl winampDSPGetHeader() { return &g_header; }
#else
extern "C" __declspec(dllexport) WinampDSPHeader* __cdecl somethingElse() { return &g_header; }
#endif
