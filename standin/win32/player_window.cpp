#include "player_window.h"

#include "player_api/player_messages.h"

namespace {

constexpr LRESULT kStandinVersion = 0x2081;

LRESULT CALLBACK player_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_USER && lparam == kIpcGetVersion) return kStandinVersion;
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace

HWND create_player_window(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = player_proc;
  wc.hInstance = instance;
  wc.lpszClassName = kPlayerWindowClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  // No song plays in the window's sense while it renders: its title says so, to every reader alike.
  return CreateWindowExA(0, kPlayerWindowClass, "Winamp [Stopped]", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 275, 116,
                         nullptr, nullptr, instance, nullptr);
}

void pump_messages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}
