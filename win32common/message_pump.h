#pragma once
// Serving a thread's window messages between pieces of its own work.
#include <windows.h>

// Translates and dispatches the messages waiting for this thread. A WM_QUIT ends it: that one is
// taken from the queue but not dispatched, the function returns false and `quit_code` (when
// given) receives its exit code. True when the queue was emptied without one.
inline bool dispatch_waiting_messages(int* quit_code = nullptr) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      if (quit_code) *quit_code = static_cast<int>(msg.wParam);
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}
