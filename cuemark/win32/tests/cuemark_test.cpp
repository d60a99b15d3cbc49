// cuemark.exe under Wine, started for real from a copy in a "Plugins" folder and driven through
// its menu commands, with a scripted player window (or none) answering its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuemark/win32/resource.h"
#include "tests/wine_support/fake_player.h"
#include "tests/wine_support/wine_support.h"

namespace {

using wine_test::FakePlayer;
using wine_test::ScratchDir;

constexpr DWORD kLongWait = wine_test::kPatienceMs;  // 32-bit code may run emulated

using wine_test::eventually;

struct WindowSearch {
  DWORD pid;
  const char* cls;
  HWND found = nullptr;
};

BOOL CALLBACK match_window(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char cls[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  if ((s->pid == 0 || pid == s->pid) && std::string(cls) == s->cls && IsWindowVisible(hwnd)) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND find_window(DWORD pid, const char* cls) {
  WindowSearch s{pid, cls};
  EnumWindows(match_window, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The editor started from <scratch>\Plugins\cuemark.exe, closed at the end.
class Editor {
 public:
  explicit Editor(const ScratchDir& dir, const char* lang = nullptr) : plugins_(dir.file("Plugins")) {
    CreateDirectoryA(plugins_.c_str(), nullptr);
    exe_ = plugins_ + "\\cuemark.exe";
    wine_test::copy_file(wine_test::out_path("Plugins\\cuemark.exe"), exe_);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string command = wine_test::quote(exe_);
    if (lang) {
      // The system language follows the locale a Wine process starts with, which comes from the
      // Unix side: start the editor through a Unix program that sets it.
      command = "Z:\\usr\\bin\\env LANG=" + std::string(lang) + " LC_ALL=" + lang + " wine " + wine_test::quote(exe_);
      if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, plugins_.c_str(), &si,
                          &process_))
        return;
      eventually([&] { return (form_ = find_window(0, CUEMARK_FORM_CLASS)) != nullptr; });
      if (form_) GetWindowThreadProcessId(form_, &pid_);
      return;
    }
    if (!CreateProcessA(exe_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, plugins_.c_str(), &si,
                        &process_))
      return;
    pid_ = process_.dwProcessId;
    eventually([&] { return (form_ = find_window(pid_, CUEMARK_FORM_CLASS)) != nullptr; });
  }
  ~Editor() {
    if (form_) {
      PostMessageA(form_, WM_COMMAND, ID_FILE_EXIT, 0);
      eventually([&] { return !IsWindow(form_); }, 60000);
    }
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    DeleteFileA(exe_.c_str());
    DeleteFileA((plugins_ + "\\plugin.ini").c_str());
    RemoveDirectoryA(plugins_.c_str());
  }

  HWND form() const { return form_; }
  HWND list() const { return GetDlgItem(form_, IDC_LYRICS_LIST); }
  DWORD pid() const { return pid_; }
  void command(int id) const { PostMessageA(form_, WM_COMMAND, id, 0); }
  // Runs a command that shows no message box and returns once it is done.
  void run(int id) const {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(form_, WM_COMMAND, id, 0, SMTO_NORMAL, kLongWait, &result);
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageW(list(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      wchar_t text[2048] = {};
      if (SendMessageW(list(), LB_GETTEXTLEN, i, 0) >= 2048) continue;
      const LRESULT len = SendMessageW(list(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      char utf8[8192] = {};
      WideCharToMultiByte(CP_UTF8, 0, text, len > 0 ? static_cast<int>(len) : 0, utf8, sizeof utf8 - 1, nullptr,
                          nullptr);
      out.push_back(utf8);
    }
    return out;
  }
  int selection() const { return static_cast<int>(SendMessageW(list(), LB_GETCURSEL, 0, 0)); }
  void select(int row) const { SendMessageW(list(), LB_SETCURSEL, static_cast<WPARAM>(row), 0); }
  std::string status() const { return wine_test::window_text(GetDlgItem(form_, IDC_STATUS)); }

  // Waits for a message box of the editor; returns its caption and text and closes it.
  bool take_message_box(std::string& caption, std::string& text) const {
    HWND box = nullptr;
    if (!eventually([&] { return (box = find_window(pid(), "#32770")) != nullptr; })) return false;
    caption = wine_test::window_text(box);
    text = wine_test::window_text(GetDlgItem(box, 0xFFFF));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    eventually([&] { return !IsWindow(box); });
    return true;
  }

 private:
  std::string plugins_;
  std::string exe_;
  PROCESS_INFORMATION process_{};
  DWORD pid_ = 0;
  HWND form_ = nullptr;
};

TEST(Cuemark, WithoutAPlayerTheTagCommandIsCancelled) {
  ScratchDir dir;
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  EXPECT_EQ(wine_test::window_text(editor.form()), "Quilla's Rodovi Vov Avod v1.39");
  editor.command(ID_TAG_ADD);
  std::string caption, text;
  ASSERT_TRUE(editor.take_message_box(caption, text));
  EXPECT_EQ(caption, "Quilla's Rodovi Vov Avod v1.39");
  EXPECT_EQ(text, "Can't find Winamp v1.x! Action cancelled.");
}

TEST(Cuemark, TagsThePlayingSongAndSavesItExactly) {
  ScratchDir dir;
  const std::string lyrics = dir.file("My Song.TXT");
  ASSERT_TRUE(wine_test::write_file(lyrics, "first\r\n\r\nsecond\r\nthird"));
  FakePlayer player;
  player.set_title("1. " + dir.file("My Song.mp3") + " - Winamp");
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  editor.command(ID_FILE_LOAD_PLAYING);
  const std::vector<std::string> loaded = {"first", "", "second", "third"};
  ASSERT_TRUE(eventually([&] { return editor.rows() == loaded; }));

  editor.select(0);
  struct Step {
    int position_ms;
    int selected_after;
  } steps[] = {
      {5200, 2},  // tags "first", skips the empty row
      {5900, 2},  // the same second: nothing
      {6100, 3},
      {65000, -1},  // the last row: no selection afterwards
  };
  for (const Step& s : steps) {
    player.set_position_ms(s.position_ms);
    editor.run(ID_TAG_ADD);
    EXPECT_EQ(editor.selection(), s.selected_after) << s.position_ms;
  }
  const std::vector<std::string> tagged = {"[00:05]first", "", "[00:06]second", "[01:05]third"};
  EXPECT_TRUE(eventually([&] { return editor.rows() == tagged; }));
  EXPECT_EQ(editor.status(), "Tag added...");

  editor.command(ID_FILE_SAVE);
  EXPECT_TRUE(eventually([&] { return wine_test::read_file(lyrics) == "[00:05]first\r\n\r\n[00:06]second\r\n[01:05]third"; }));
  EXPECT_TRUE(eventually([&] { return editor.status() == "Lyrics saved to " + lyrics + " file."; })) << editor.status();

  // A stopped player cannot give a time.
  editor.select(1);
  player.set_position_ms(-1);
  editor.command(ID_TAG_ADD);
  std::string caption, text;
  ASSERT_TRUE(editor.take_message_box(caption, text));
  EXPECT_EQ(text, "Your Winamp is not playing,\ncan't read time value...");

  // Deleting the first tag and clearing them all.
  editor.select(0);
  editor.command(ID_TAG_DELETE_FIRST);
  EXPECT_TRUE(eventually([&] { return editor.rows()[0] == "first"; }));
  editor.command(ID_TAG_CLEAR_ALL);
  EXPECT_TRUE(eventually([&] { return editor.rows() == loaded; }));
  EXPECT_EQ(editor.status(), "All tags cleared...");
}

TEST(Cuemark, LoadsThePlaylistEntryAndReportsAFailedSave) {
  ScratchDir dir;
  ASSERT_TRUE(wine_test::write_file(dir.file("two.TXT"), "[00:01]two"));
  ASSERT_TRUE(wine_test::write_file(dir.file("Winamp.m3u"), ""));
  FakePlayer player;
  player.set_playlist(dir.file("Winamp.m3u"),
                      {"#EXTM3U", "#EXTINF:10,One", dir.file("one.ogg"), "#EXTINF:20,Two", dir.file("two.ogg")}, 1);
  player.set_title("2. Two - Winamp");
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  editor.command(ID_FILE_LOAD_PLAYING);
  EXPECT_TRUE(eventually([&] { return editor.rows() == std::vector<std::string>{"[00:01]two"}; }));
  EXPECT_GE(player.playlist_requests(), 1);

  // A folder now stands where the file was: it cannot be written.
  ASSERT_TRUE(DeleteFileA(dir.file("two.TXT").c_str()));
  ASSERT_TRUE(CreateDirectoryA(dir.file("two.TXT").c_str(), nullptr));
  editor.command(ID_FILE_SAVE);
  std::string caption, text;
  ASSERT_TRUE(editor.take_message_box(caption, text));
  EXPECT_EQ(caption, "Save");
  EXPECT_EQ(text, "Can't save file " + dir.file("two.TXT") + "!\nPlease check if it is Write-Protected or Read-Only.");
  RemoveDirectoryA(dir.file("two.TXT").c_str());

  // No lyrics path: the lookup box has the player's title as caption.
  player.set_title("3. Nothing here - Winamp");
  player.set_playlist(dir.file("Winamp.m3u"), {"#EXTM3U"}, 0);
  editor.command(ID_FILE_LOAD_PLAYING);
  ASSERT_TRUE(editor.take_message_box(caption, text));
  EXPECT_EQ(caption, "3. Nothing here - Winamp");
  EXPECT_EQ(text.rfind("Sorry! Can't get lyrics filename from Winamp!", 0), 0u) << text;
}

TEST(Cuemark, TraditionalChineseSystemShowsTheChineseTexts) {
  ScratchDir dir;
  Editor editor(dir, "zh_TW.UTF-8");
  ASSERT_NE(editor.form(), nullptr);
  EXPECT_EQ(wine_test::window_text(editor.form()), "歌詞標籤工具 v1.39");
  editor.command(ID_TAG_ADD);
  std::string caption, text;
  ASSERT_TRUE(editor.take_message_box(caption, text));
  EXPECT_EQ(caption, "歌詞標籤工具 v1.39");
  EXPECT_EQ(text, "找不到 Winamp v1.x！未執行嗎？");
}

}  // namespace
