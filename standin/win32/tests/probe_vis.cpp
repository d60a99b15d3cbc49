// A visualization plug-in that records how the host drives it, into "vis.log" beside itself:
// the module fields at init, every render call (time, thread, format, spectrum peaks, waveform
// mean), config and quit, and the library's unloading. Its window forwards keys to the player
// window as visualization windows do. Built with PROBE_QUITS_AFTER=N, it closes its window after
// N render calls, which asks the host to end the module.
#include <windows.h>

#include <cstdio>
#include <string>

#include "player_api/winamp_vis.h"
#include "win32common/module_path.h"

namespace {

constexpr const char* kProbeClass = "ProbeVisWnd";
HWND g_window = nullptr;
int g_renders = 0;

// Plain file calls: the last line is written while the library unloads.
void log_line(const std::string& line) {
  const std::string path = module_sibling(this_module(), "vis.log");
  HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
}

long long now_ms() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return c.QuadPart * 1000 / f.QuadPart;
}

LRESULT CALLBACK probe_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      PostMessageA(GetWindow(hwnd, GW_OWNER), msg, wparam, lparam);
      return 0;
    case WM_DESTROY:
      g_window = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

void __cdecl probe_config(WinampVisModule*) { log_line("config thread=" + std::to_string(GetCurrentThreadId())); }

int __cdecl probe_init(WinampVisModule* m) {
  char cls[64] = "";
  GetClassNameA(m->parent, cls, sizeof cls);
  char line[256];
  std::snprintf(line, sizeof line, "init parent=%s instance=%d rate=%d channels=%d thread=%lu", cls,
                m->instance == this_module(), m->sample_rate, m->channels, GetCurrentThreadId());
  log_line(line);
  WNDCLASSA wc{};
  wc.lpfnWndProc = probe_proc;
  wc.hInstance = m->instance;
  wc.lpszClassName = kProbeClass;
  if (!RegisterClassA(&wc)) return 1;
  g_window = CreateWindowExA(0, kProbeClass, "Probe visualization", WS_POPUP | WS_VISIBLE, 0, 0, 120, 40, m->parent,
                             nullptr, m->instance, nullptr);
  g_renders = 0;
  return g_window ? 0 : 1;
}

int __cdecl probe_render(WinampVisModule* m) {
  int peak[2] = {0, 0}, max[2] = {0, 0};
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 576; ++b)
      if (m->spectrum_data[c][b] > max[c]) {
        max[c] = m->spectrum_data[c][b];
        peak[c] = b;
      }
  int sum = 0;
  for (int i = 0; i < 576; ++i) sum += static_cast<signed char>(m->waveform_data[0][i]);
  char line[256];
  std::snprintf(line, sizeof line, "render ms=%lld thread=%lu rate=%d channels=%d peak0=%d max0=%d peak1=%d max1=%d mean0=%d",
                now_ms(), GetCurrentThreadId(), m->sample_rate, m->channels, peak[0], max[0], peak[1], max[1],
                sum / 576);
  log_line(line);
#ifdef PROBE_QUITS_AFTER
  if (++g_renders == PROBE_QUITS_AFTER && g_window) DestroyWindow(g_window);
#endif
#ifdef PROBE_STUCK_AFTER
  if (++g_renders == PROBE_STUCK_AFTER) {
    log_line("stuck");
    Sleep(INFINITE);  // a module that never returns from its render call
  }
#endif
  return 0;
}

void __cdecl probe_quit(WinampVisModule* m) {
  log_line("quit thread=" + std::to_string(GetCurrentThreadId()));
  if (g_window) DestroyWindow(g_window);
  UnregisterClassA(kProbeClass, m->instance);
}

WinampVisModule g_module = {"Probe visualization", nullptr, nullptr, 0, 0, 25, 25, 2, 2, {}, {},
                            probe_config, probe_init, probe_render, probe_quit, nullptr};
WinampVisModule* __cdecl probe_get_module(int index) { return index == 0 ? &g_module : nullptr; }
WinampVisHeader g_header = {kVisHeaderVersion, "Probe visualization library", probe_get_module};

}  // namespace

extern "C" __declspec(dllexport) WinampVisHeader* __cdecl winampVisGetHeader() { return &g_header; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) log_line("unloaded");
  return TRUE;
}
