// Holds a Wine prefix's desktop for as long as it runs, so that the desktop process (explorer)
// is started once per test lane instead of once per test program: the desktop ends as soon as
// no program uses it, and starting it again is the step that fails now and then where 32-bit
// code is emulated on a busy machine (every window of the next test program then fails to
// appear). Prints "desktop ready" once a window of its own exists on the desktop, exits 1 when
// none can be made. It runs until the lane's wine server is ended.
#include <windows.h>

#include <cstdio>

int main() {
  if (!GetDesktopWindow()) return 1;
  HWND window = CreateWindowExA(0, "STATIC", "desktop holder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) {
    std::fprintf(stderr, "desktop holder: no window (error %lu)\n", GetLastError());
    return 1;
  }
  std::printf("desktop ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
