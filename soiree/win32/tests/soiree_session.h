#pragma once
// Starting soiree.exe for a Wine test and ending it the way a user does.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "soiree/win32/tests/soiree_driver.h"
#include "tests/wine_support/wine_support.h"

namespace soiree_driver {

// Starts soiree.exe with `dir` as its current directory.
inline bool start_soiree(wine_test::BackgroundProcess& p, const wine_test::ScratchDir& dir) {
  char old[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, old);
  SetCurrentDirectoryA(dir.path().c_str());
  const bool ok = p.start(wine_test::quote(wine_test::out_path("Soiree\\soiree.exe")), dir.file("soiree_out.txt"));
  SetCurrentDirectoryA(old);
  return ok;
}

using Answers = std::initializer_list<std::pair<const char*, int>>;

// Starts soiree.exe, answers the boxes it opens with in this order and returns its main window
// once the user can work in it; null (with a failure noted) when a step did not come.
inline HWND start_answering(wine_test::BackgroundProcess& p, const wine_test::ScratchDir& dir, Answers answers) {
  if (!start_soiree(p, dir)) {
    ADD_FAILURE() << "soiree.exe did not start";
    return nullptr;
  }
  for (const auto& [text, button] : answers) {
    HWND box = wait_box(p.id(), text);
    if (!box) {
      ADD_FAILURE() << "no box \"" << text << "\"\n" << wine_test::read_file(dir.file("soiree_out.txt"));
      return nullptr;
    }
    answer(box, button);
  }
  HWND main = nullptr;
  if (!wine_test::eventually([&] { return (main = main_window_of(p.id())) != nullptr && IsWindowEnabled(main); }))
    ADD_FAILURE() << "no main window";
  return main;
}

constexpr const char* kLoadLastLists = "Do you want to load last used lists?";

// With a player running: the only question is whether to load the last lists (IDYES or IDNO).
inline HWND start_with_player(wine_test::BackgroundProcess& p, const wine_test::ScratchDir& dir, int load_last_lists) {
  return start_answering(p, dir, {{kLoadLastLists, load_last_lists}});
}

// Exit as the user asks for it, confirmed; the program ends with code 0.
inline void exit_soiree(wine_test::BackgroundProcess& p, HWND main) {
  wine_test::post_click(main, IDCANCEL);
  HWND box = wait_box(p.id(), "Are you sure you want to exit? Unsaved lists will be lost.");
  ASSERT_NE(box, nullptr);
  answer(box, IDYES);
  DWORD code = 99;
  ASSERT_TRUE(p.wait(wine_test::kPatienceMs, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace soiree_driver
