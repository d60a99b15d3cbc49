// The shared file dialogs: the filter and chosen-names formats, and a real Open dialog of several
// files typed in as a user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/wine_support/joined_thread.h"
#include "tests/wine_support/wine_support.h"
#include "win32common/file_dialog.h"

using namespace wine_test;

namespace {

using Paths = std::vector<std::string>;

// A literal with its NULs, without the one that ends it.
template <size_t N>
std::string bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

TEST(FileDialog, FilterPartsEndInNulsAndTheListInOneMore) {
  const struct {
    const char* filters;
    std::string bytes;
  } cases[] = {
      {"Text (*.txt)|*.txt", bytes("Text (*.txt)\0*.txt\0\0")},
      {"A|*.a|B|*.b|", bytes("A\0*.a\0B\0*.b\0\0")},
      {"A|*.a||", bytes("A\0*.a\0\0\0")},
      {"", bytes("\0")},
  };
  for (const auto& c : cases) EXPECT_EQ(dialog_filter(c.filters), c.bytes) << c.filters;
}

TEST(FileDialog, ChosenNamesAreOneFullPathOrAFolderAndItsNames) {
  const struct {
    std::string names;  // as the dialog writes them
    std::optional<Paths> paths;
  } cases[] = {
      {bytes("C:\\music\\a.mp3\0\0"), Paths{"C:\\music\\a.mp3"}},
      {bytes("C:\\music\0a.mp3\0b c.mp3\0\0"), Paths{"C:\\music\\a.mp3", "C:\\music\\b c.mp3"}},
      {bytes("C:\\\0a.mp3\0b.mp3\0\0"), Paths{"C:\\a.mp3", "C:\\b.mp3"}},
      {bytes("\0\0"), Paths{}},
      // Cut short by the end of the room (nothing is read past it): no names, rather than a wrong last one.
      {bytes("C:\\music\0a.mp3\0b.mp3"), std::nullopt},
      {bytes("C:\\music\0a.mp3\0b.mp3\0"), std::nullopt},
      {bytes("C:\\music\\a.mp3"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(chosen_paths(c.names.data(), c.names.size()), c.paths) << c.names;
}

// Shows the multi-select dialog on this thread, started in `folder`, while another thread types
// `typed` into its name field and confirms it as a user would.
ChosenFiles choose_typing(const ScratchDir& folder, const std::string& typed) {
  constexpr const char* kTitle = "Pick some files";
  char old[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, old);
  SetCurrentDirectoryA(folder.path().c_str());
  const DWORD me = GetCurrentThreadId();
  JoinedThread user([&] {
    HWND dialog = wait_for_window(me, kTitle);
    if (!dialog || !wait_ready_for_typing(dialog)) {
      ADD_FAILURE() << "the dialog did not come up";
      if (dialog) post_click(dialog, IDCANCEL);
      return;
    }
    for (int id : {1148, 1152}) SetDlgItemTextA(dialog, id, typed.c_str());
    post_click(dialog, IDOK);
    if (!eventually([&] { return !IsWindow(dialog); })) {
      ADD_FAILURE() << "the dialog stayed open after OK";
      post_click(dialog, IDCANCEL);
    }
  });
  const ChosenFiles chosen = ask_file_names({.filters = "Text (*.txt)|*.txt|All files (*.*)|*.*", .title = kTitle});
  user.join();
  SetCurrentDirectoryA(old);
  return chosen;
}

void make_files(const ScratchDir& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    HANDLE f = CreateFileA(dir.file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << name;
    CloseHandle(f);
  }
}

TEST(FileDialog, SeveralChosenFilesComeBackAsFullPathsInOrder) {
  ScratchDir dir;
  make_files(dir, {"one.txt", "two words.txt", "three.txt"});
  const ChosenFiles chosen = choose_typing(dir, "\"two words.txt\" \"one.txt\"");
  EXPECT_EQ(chosen.result, FilesChoice::Chosen);
  EXPECT_EQ(chosen.paths, (Paths{dir.file("two words.txt"), dir.file("one.txt")}));
}

TEST(FileDialog, OneChosenFileComesBackAsItsFullPath) {
  ScratchDir dir;
  make_files(dir, {"one.txt"});
  const ChosenFiles chosen = choose_typing(dir, "one.txt");
  EXPECT_EQ(chosen.result, FilesChoice::Chosen);
  EXPECT_EQ(chosen.paths, Paths{dir.file("one.txt")});
}

// More names than the room holds: none come back, and the result says why.
TEST(FileDialog, ChoiceLargerThanTheRoomIsToldApart) {
  ScratchDir dir;
  const std::string long_name(200, 'n');
  std::string typed;
  for (DWORD i = 0; i * long_name.size() <= kChosenNamesRoom; ++i) {
    typed += '"';
    typed += std::to_string(i);
    typed += long_name;
    typed += "\" ";
  }
  const ChosenFiles chosen = choose_typing(dir, typed);
  EXPECT_EQ(chosen.result, FilesChoice::TooMany);
  EXPECT_EQ(chosen.paths, Paths{});
}

}  // namespace
