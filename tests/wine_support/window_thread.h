#pragma once
// A window on a thread of its own that serves its messages until the window goes: the player
// window of the tests' fake players and hosts, or any window a test needs behind another thread.
// The thread can be held, serving nothing, as a hung program's is.
#include <windows.h>

namespace wine_test {

struct WindowThreadArgs {
  const char* class_name = nullptr;  // registered with `proc` for the thread's life
  WNDPROC proc = nullptr;
  const char* title = "";
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  HWND parent = nullptr;  // HWND_MESSAGE: a message-only window
  HBRUSH background = nullptr;
  void* create_param = nullptr;  // lpCreateParams of WM_NCCREATE and WM_CREATE
};

class WindowThread {
 public:
  // Returns once the window exists (window() is null when it could not be made).
  explicit WindowThread(const WindowThreadArgs& args);
  // Closes the window and waits for its thread.
  ~WindowThread();
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  HWND window() const { return window_; }
  DWORD thread_id() const { return thread_id_; }

  // Makes the thread stop serving messages (sent ones included) until release(); true once it has.
  bool hold();
  // Lets a held thread serve its messages again.
  void release();

 private:
  static DWORD WINAPI run(void* self);

  WindowThreadArgs args_;
  HANDLE ready_ = nullptr;
  HANDLE holding_ = nullptr;
  HANDLE release_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD thread_id_ = 0;
  HWND window_ = nullptr;
};

}  // namespace wine_test
