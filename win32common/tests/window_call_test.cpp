// run_on_window_thread between two threads of this process: the work runs on the window's
// thread, and a window thread that does not take it in time leaves it unrun for good.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "tests/wine_support/window_thread.h"
#include "win32common/window_call.h"

using wine_test::WindowThread;
using wine_test::WindowThreadArgs;

namespace {

LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (serve_window_call(msg, wp, lp)) return 0;
  return DefWindowProcA(w, msg, wp, lp);
}

// A message-only window on a thread of its own.
WindowThreadArgs call_window() {
  WindowThreadArgs args;
  args.class_name = "WindowCallTest";
  args.proc = proc;
  args.parent = HWND_MESSAGE;
  return args;
}

TEST(WindowCall, RunsTheWorkOnTheWindowsThreadAndReturnsAfterIt) {
  WindowThread t(call_window());
  ASSERT_TRUE(t.window());
  DWORD ran_on = 0;
  EXPECT_TRUE(run_on_window_thread(t.window(), [&] { ran_on = GetCurrentThreadId(); }));
  EXPECT_EQ(ran_on, t.thread_id());
  // On the window's own thread (here: a window of this thread) the work runs at once.
  HWND own = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  EXPECT_TRUE(run_on_window_thread(own, [&] { ran_on = GetCurrentThreadId(); }, 0));
  EXPECT_EQ(ran_on, GetCurrentThreadId());
  DestroyWindow(own);
  EXPECT_FALSE(run_on_window_thread(own, [&] { ran_on = 0; }));
  EXPECT_EQ(ran_on, GetCurrentThreadId());
}

TEST(WindowCall, WorkNotTakenInTimeNeverRuns) {
  WindowThread t(call_window());
  ASSERT_TRUE(t.window());
  // Only once the window's thread is inside the hold: a thread still waiting in GetMessage would
  // take the sent call before a posted hold, and serve it in time.
  ASSERT_TRUE(t.hold());
  std::atomic<int> late{0};
  EXPECT_FALSE(run_on_window_thread(t.window(), [&] { ++late; }, 200));
  t.release();
  // A later call is served after the abandoned one has come through.
  int next = 0;
  EXPECT_TRUE(run_on_window_thread(t.window(), [&] { ++next; }));
  EXPECT_EQ(next, 1);
  EXPECT_EQ(late.load(), 0);
}

}  // namespace
