#pragma once
// Running a piece of work on the thread that owns a window, from any thread. The window's
// procedure hands every message to serve_window_call first:
//   if (serve_window_call(msg, wparam, lparam)) return 0;
// Header-only: the message is registered by name, so every module of a process shares it.
#include <windows.h>

#include <functional>
#include <memory>

#include "win32common/scoped_handle.h"

namespace window_call_detail {

enum : LONG { kWaiting, kRunning, kDone, kAbandoned };

struct Call {
  explicit Call(const std::function<void()>& w) : work(&w), done(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  const std::function<void()>* work;
  volatile LONG state = kWaiting;
  ScopedHandle done;
};

inline UINT message() {
  static const UINT id = RegisterWindowMessageA("Wrenfold.WindowCall");
  return id;
}

}  // namespace window_call_detail

// For a window procedure: runs the work a call message carries and returns true; false for any
// other message.
inline bool serve_window_call(UINT msg, WPARAM, LPARAM lparam) {
  using namespace window_call_detail;
  if (msg == 0 || msg != message()) return false;
  // The message holds one owner of the call: a caller that gave up waiting no longer needs it.
  std::unique_ptr<std::shared_ptr<Call>> held(reinterpret_cast<std::shared_ptr<Call>*>(lparam));
  Call& call = **held;
  if (InterlockedCompareExchange(&call.state, kRunning, kWaiting) != kWaiting) return true;  // abandoned
  struct Finish {
    Call& call;
    ~Finish() {
      InterlockedExchange(&call.state, kDone);
      if (call.done) SetEvent(call.done.get());
    }
  } finish{call};
  (*call.work)();
  return true;
}

// Runs `work` on the thread of `window` and returns once it has run: at once on that thread,
// otherwise through a message sent to the window, while the calling thread keeps serving the
// messages sent to it. When the window's thread has not taken the work within `limit_ms`, or
// the window is gone, the work never runs and the result is false. Work that has started is
// always waited for, as it may use the caller's data.
inline bool run_on_window_thread(HWND window, const std::function<void()>& work, DWORD limit_ms = INFINITE) {
  using namespace window_call_detail;
  if (!window || !IsWindow(window)) return false;
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    work();
    return true;
  }
  auto call = std::make_shared<Call>(work);
  auto* held = new std::shared_ptr<Call>(call);
  DWORD_PTR ignored = 0;
  if (SendMessageTimeoutA(window, message(), 0, reinterpret_cast<LPARAM>(held), SMTO_NORMAL, limit_ms, &ignored)) {
    // Answered: served (the message's owner is gone), or not a procedure that serves calls.
    if (call->state == kWaiting) delete held;
    return call->state == kDone;
  }
  // No answer in time (or the window went meanwhile): the message may still arrive later, and
  // then finds the call abandoned and only lets go of it.
  if (InterlockedCompareExchange(&call->state, kAbandoned, kWaiting) == kWaiting) return false;
  HANDLE done = call->done.get();
  while (call->state != kDone) {
    if (!done) {
      Sleep(1);
    } else if (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG m;
      PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
  return true;
}
