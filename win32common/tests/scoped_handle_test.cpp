// ScopedHandle: the handle it holds is closed exactly once, when the owner ends or takes another,
// and never when it was handed over.
#include "win32common/scoped_handle.h"

#include <gtest/gtest.h>

namespace {

bool is_open(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

HANDLE new_event() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

TEST(ScopedHandle, ClosesAtTheEndOfItsScope) {
  HANDLE raw = new_event();
  ASSERT_TRUE(raw);
  {
    const ScopedHandle owner(raw);
    EXPECT_TRUE(owner);
    EXPECT_EQ(owner.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

TEST(ScopedHandle, ResetClosesTheOldHandleAndKeepsTheNew) {
  HANDLE first = new_event(), second = new_event();
  ScopedHandle owner(first);
  owner.reset(second);
  EXPECT_FALSE(is_open(first));
  EXPECT_TRUE(is_open(second));
  owner.reset();
  EXPECT_FALSE(is_open(second));
  EXPECT_FALSE(owner);
}

TEST(ScopedHandle, ReleaseAndMoveHandTheHandleOn) {
  HANDLE raw = new_event();
  ScopedHandle owner(raw);
  ScopedHandle moved(std::move(owner));
  EXPECT_FALSE(owner.valid());
  EXPECT_EQ(moved.get(), raw);
  ScopedHandle assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.get(), raw);
  EXPECT_EQ(assigned.release(), raw);
  EXPECT_FALSE(assigned);
  EXPECT_TRUE(is_open(raw)) << "a released handle is the caller's";
  CloseHandle(raw);
}

TEST(ScopedHandle, AFailedCreateFileIsNoHandle) {
  const ScopedHandle file(CreateFileA("Z:\\no\\such\\folder\\file.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_EQ(file.get(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(file);
}

}  // namespace
