// The Wine test helpers themselves, where a wrong answer would pass a test or drive the wrong
// window.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/wine_support/wine_support.h"

using namespace wine_test;

namespace {

DWORD WINAPI show_box(LPVOID) {
  MessageBoxA(nullptr, "The text of the box.", "Expected box", MB_OK);
  return 0;
}

// A program's own dialog stays open (and on the screen) while one of its message boxes is shown:
// the box is taken, the dialog is left alone, whichever comes first in the walk of windows.
TEST(WineSupport, TakeMessageBoxPassesOverTheProgramsOtherDialogs) {
  HWND dialog = CreateWindowExA(0, "#32770", "Own dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  CreateWindowExA(0, "STATIC", "Label", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, dialog,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), nullptr, nullptr);
  CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 5, 30, 100, 20, dialog,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)), nullptr, nullptr);
  for (int round = 0; round < 2; ++round) {
    // Once the box on top of the dialog, once the dialog brought above the box.
    HANDLE thread = CreateThread(nullptr, 0, show_box, nullptr, 0, nullptr);
    if (round == 1) {
      ASSERT_NE(wait_for_window(0, "Expected box"), nullptr);
      SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    std::string caption, text;
    EXPECT_TRUE(take_message_box(GetCurrentProcessId(), caption, text));
    EXPECT_EQ(caption, "Expected box");
    EXPECT_EQ(text, "The text of the box.");
    EXPECT_EQ(WaitForSingleObject(thread, kPatienceMs), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(IsWindowVisible(dialog));
  }
  DestroyWindow(dialog);
}

}  // namespace
