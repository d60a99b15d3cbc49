#include "window_thread.h"

#include "wine_support.h"

namespace wine_test {

namespace {
// Posted to the thread (no window): the thread waits for release() outside GetMessage, where no
// message reaches it, sent ones included.
constexpr UINT kHold = WM_APP + 7;
}  // namespace

WindowThread::WindowThread(const WindowThreadArgs& args) : args_(args) {
  ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  holding_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, run, this, 0, &thread_id_);
  if (thread_) WaitForSingleObject(ready_, kPatienceMs);
}

WindowThread::~WindowThread() {
  release();
  if (thread_) {
    // A window already gone (or never made) leaves the thread to a WM_QUIT.
    if (!window_ || !PostMessageA(window_, WM_CLOSE, 0, 0)) PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, kPatienceMs);
    CloseHandle(thread_);
  }
  for (HANDLE h : {ready_, holding_, release_}) CloseHandle(h);
}

bool WindowThread::hold() {
  return PostThreadMessageA(thread_id_, kHold, 0, 0) && WaitForSingleObject(holding_, kPatienceMs) == WAIT_OBJECT_0;
}

void WindowThread::release() { SetEvent(release_); }

DWORD WINAPI WindowThread::run(void* param) {
  auto* self = static_cast<WindowThread*>(param);
  const WindowThreadArgs& a = self->args_;
  WNDCLASSA wc{};
  wc.lpfnWndProc = a.proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = a.class_name;
  wc.hbrBackground = a.background;
  RegisterClassA(&wc);
  const HWND window = CreateWindowExA(0, a.class_name, a.title, a.style, a.x, a.y, a.width, a.height, a.parent,
                                      nullptr, wc.hInstance, a.create_param);
  self->window_ = window;
  SetEvent(self->ready_);
  // Until a WM_QUIT, or until a message has closed the window (its procedure need not quit).
  MSG msg;
  while (window && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kHold) {
      SetEvent(self->holding_);
      WaitForSingleObject(self->release_, INFINITE);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (!IsWindow(window)) break;
  }
  if (IsWindow(window)) DestroyWindow(window);
  UnregisterClassA(a.class_name, wc.hInstance);
  return 0;
}

}  // namespace wine_test
