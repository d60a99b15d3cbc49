// cuemark.exe under Wine, started for real from a copy in a "Plugins" folder and driven through
// its menu commands and keys, beside the stand-in player, a scripted player window (where a
// test needs what the player does not do) or no player at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/testing/lrc_fixtures.h"
#include "cuemark/win32/resource.h"
#include "tests/wine_support/fake_player.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/standin_player.h"
#include "tests/wine_support/wine_support.h"

namespace {

using wine_test::FakePlayer;
using wine_test::ScratchDir;
using wine_test::StandinPlayer;

using wine_test::eventually;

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
      form_ = wine_test::wait_for_shown_window(CUEMARK_FORM_CLASS, 0);
      if (form_) GetWindowThreadProcessId(form_, &pid_);
      return;
    }
    if (!CreateProcessA(exe_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, plugins_.c_str(), &si,
                        &process_))
      return;
    pid_ = process_.dwProcessId;
    form_ = wine_test::wait_for_shown_window(CUEMARK_FORM_CLASS, pid_);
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
    SendMessageTimeoutA(form_, WM_COMMAND, id, 0, SMTO_NORMAL, wine_test::kPatienceMs, &result);
  }

  std::vector<std::string> rows() const { return wine_test::list_rows(list()); }
  // Selects a row as a click on it does (the list tells the form).
  void click_row(int row) const {
    select(row);
    SendMessageW(form_, WM_COMMAND, MAKEWPARAM(IDC_LYRICS_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list()));
  }
  HWND line_editor() const { return GetDlgItem(form_, IDC_LINE_EDITOR); }
  int selection() const { return static_cast<int>(SendMessageW(list(), LB_GETCURSEL, 0, 0)); }
  void select(int row) const { SendMessageW(list(), LB_SETCURSEL, static_cast<WPARAM>(row), 0); }
  std::string status() const { return wine_test::window_text(GetDlgItem(form_, IDC_STATUS)); }

  // Waits for a message box of the editor; returns its caption and text and closes it.
  bool take_message_box(std::string& caption, std::string& text) const {
    return wine_test::take_message_box(pid(), caption, text);
  }
  // Loads the lyrics of the song playing; whether they came with `rows` rows.
  bool load_playing(size_t rows) const {
    command(ID_FILE_LOAD_PLAYING);
    return eventually([&] { return this->rows().size() == rows; });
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

TEST(Cuemark, LayoutOfTheEditorFits) {
  ScratchDir dir;
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  EXPECT_EQ(wine_test::foreign_layout_faults(editor.form()), std::vector<std::string>{});
}

// Writes the lyrics file of <dir>\<song>.mp3, which the scripted player then plays, 7 s in.
std::string play_song_with_lyrics(const ScratchDir& dir, FakePlayer& player, const std::string& song,
                                  const std::string& text) {
  const std::string lyrics = dir.file(song + ".TXT");
  EXPECT_TRUE(wine_test::write_file(lyrics, text));
  player.set_title("2. " + dir.file(song + ".mp3") + " - Winamp");
  player.set_position_ms(7000);
  return lyrics;
}

// The save dialog's file name box (the Explorer form has a combo box, the old form an edit).
HWND file_name_box(HWND dialog) {
  HWND box = GetDlgItem(dialog, 0x47C);
  return box ? box : GetDlgItem(dialog, 0x480);
}

TEST(Cuemark, TagsTheSongPlayingInTheStandinAndSavesItExactly) {
  ScratchDir dir;
  const std::string lyrics = dir.file("My Song.TXT");
  ASSERT_TRUE(wine_test::write_file(lyrics, "first\r\n\r\nsecond\r\nthird"));
  ASSERT_TRUE(wine_test::write_silent_clip(dir.file("intro.wav"), 5));
  ASSERT_TRUE(wine_test::write_silent_clip(dir.file("My Song.wav"), 70));
  ASSERT_TRUE(wine_test::write_file(dir.file("Winamp.m3u"), ""));  // must exist to be written on request
  ASSERT_TRUE(wine_test::write_file(dir.file("script.txt"), "0 next\n"));
  // The title shows a path, but not of an MP3 file: the editor finds the song through the playlist
  // file, whose second entry follows "#EXTM3U" and "#EXTINF" lines.
  StandinPlayer player(dir);
  ASSERT_TRUE(player.start("--clock manual --title path --script " + wine_test::quote(dir.file("script.txt")) + " " +
                           wine_test::quote(dir.file("intro.wav")) + " " + wine_test::quote(dir.file("My Song.wav"))))
      << player.output();
  ASSERT_TRUE(eventually([&] { return player.logged("play 2 "); })) << player.log();
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  editor.command(ID_FILE_LOAD_PLAYING);
  const std::vector<std::string> loaded = {"first", "", "second", "third"};
  ASSERT_TRUE(eventually([&] { return editor.rows() == loaded; })) << player.log();
  EXPECT_TRUE(player.logged("wrote the playlist file " + dir.file("Winamp.m3u")));

  editor.select(0);
  // The manual clock keeps the song where it was put; some tags come from the Insert key.
  struct Step {
    int position_ms;
    bool insert_key;
    int selected_after;
    std::vector<std::string> rows_after;
  } steps[] = {
      {5200, true, 2, {"[00:05]first", "", "second", "third"}},  // skips the empty row
      {5900, false, 2, {"[00:05]first", "", "second", "third"}},  // the same second: nothing
      {6100, true, 3, {"[00:05]first", "", "[00:06]second", "third"}},
      {65000, false, -1, {"[00:05]first", "", "[00:06]second", "[01:05]third"}},  // the last row
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(player.jump(s.position_ms));
    ASSERT_EQ(player.position_ms(), s.position_ms);
    if (s.insert_key) {
      PostMessageW(editor.list(), WM_KEYDOWN, VK_INSERT, 0x00520001);
      PostMessageW(editor.list(), WM_KEYUP, VK_INSERT, static_cast<LPARAM>(0xC0520001u));
    } else {
      editor.run(ID_TAG_ADD);
    }
    EXPECT_TRUE(eventually([&] { return editor.rows() == s.rows_after && editor.selection() == s.selected_after; }))
        << s.position_ms << " selected " << editor.selection();
  }
  EXPECT_EQ(editor.status(), "Tag added...");

  // The file is read once the editor says it is saved: a read while the save replaces the file
  // would hold it open, as another program can (see SaveWaitsForAProgramThatHoldsTheFile).
  editor.command(ID_FILE_SAVE);
  const std::string saved = "[00:05]first\r\n\r\n[00:06]second\r\n[01:05]third";
  EXPECT_TRUE(eventually([&] { return editor.status() == "Lyrics saved to " + lyrics + " file."; })) << editor.status();
  EXPECT_EQ(wine_test::read_file(lyrics), saved);

  // Save As writes the same bytes to the file named in the save dialog.
  const std::string copy = dir.file("copy.LRC");
  editor.command(ID_FILE_SAVE_AS);
  const HWND dialog = wine_test::wait_for_shown_window("#32770", editor.pid());
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(file_name_box(dialog), nullptr);
  const std::wstring wide_copy(copy.begin(), copy.end());  // the scratch path is ASCII
  SendMessageW(file_name_box(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide_copy.c_str()));
  wine_test::post_click(dialog, IDOK);
  EXPECT_TRUE(eventually([&] { return editor.status() == "Lyrics saved to " + copy + " file."; })) << editor.status();
  EXPECT_EQ(wine_test::read_file(copy), saved);

  // A stopped player cannot give a time.
  player.command(kCmdStop);
  ASSERT_TRUE(eventually([&] { return player.position_ms() == -1; }));
  editor.select(1);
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

// Save with a row selected: after a click alone the row is written back byte for byte (a NUL byte
// in it too, which the line editor cannot hold); after Add Time Tag, Delete First Time Tag and a
// line edit the file holds exactly what the list shows.
TEST(Cuemark, SaveWithARowSelectedWritesWhatTheUserDid) {
  using namespace std::string_literals;
  ScratchDir dir;
  FakePlayer player;
  const std::string original = "a\0b\r\n[00:01]two\r\nthree\r\nfour"s;
  const std::string lyrics = play_song_with_lyrics(dir, player, "song", original);
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  ASSERT_TRUE(editor.load_playing(4));

  struct Step {
    const char* what;
    std::function<void()> act;
    std::string file;
  } steps[] = {
      {"a click on the row with a NUL byte", [&] { editor.click_row(0); }, original},
      {"Add Time Tag",
       [&] {
         editor.click_row(2);
         editor.run(ID_TAG_ADD);
       },
       "a\0b\r\n[00:01]two\r\n[00:07]three\r\nfour"s},
      {"Delete First Time Tag",
       [&] {
         editor.click_row(1);
         editor.run(ID_TAG_DELETE_FIRST);
       },
       "a\0b\r\ntwo\r\n[00:07]three\r\nfour"s},
      {"a line edit",
       [&] {
         editor.click_row(3);
         SendMessageW(editor.line_editor(), EM_SETSEL, 0, -1);
         for (char c : std::string("FOUR")) SendMessageW(editor.line_editor(), WM_CHAR, static_cast<WPARAM>(c), 1);
       },
       "a\0b\r\ntwo\r\n[00:07]three\r\nFOUR"s},
  };
  for (const Step& step : steps) {
    step.act();
    ASSERT_GE(editor.selection(), 0) << step.what;
    editor.run(ID_FILE_SAVE);
    EXPECT_EQ(wine_test::read_file(lyrics), step.file) << step.what;
    EXPECT_EQ(editor.status(), "Lyrics saved to " + lyrics + " file.") << step.what;
  }
}

// What the stand-in cannot show: an MP3 path in the title, and no way to a lyrics file at all.
TEST(Cuemark, ReportsAFailedSaveAndAFailedLookup) {
  ScratchDir dir;
  ASSERT_TRUE(wine_test::write_file(dir.file("two.TXT"), "[00:01]two"));
  ASSERT_TRUE(wine_test::write_file(dir.file("Winamp.m3u"), ""));
  FakePlayer player;
  player.set_title("2. " + dir.file("two.mp3") + " - Winamp");
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  editor.command(ID_FILE_LOAD_PLAYING);
  EXPECT_TRUE(eventually([&] { return editor.rows() == std::vector<std::string>{"[00:01]two"}; }));
  EXPECT_EQ(player.playlist_requests(), 0);  // the title named the song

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

// Another program with the lyrics file open (a lyrics display, a virus scanner) makes the replace
// of the file fail for as long as it holds it: the save waits a moment for it to let go, and when
// it does not, says so and leaves the file as it was.
TEST(Cuemark, SaveWaitsForAProgramThatHoldsTheFile) {
  ScratchDir dir;
  FakePlayer player;
  const std::string lyrics = play_song_with_lyrics(dir, player, "held", "one\r\ntwo");
  const std::string temporary = lyrics + ".new~";
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  ASSERT_TRUE(editor.load_playing(2));
  editor.click_row(0);
  editor.run(ID_TAG_ADD);
  ASSERT_EQ(editor.rows()[0], "[00:07]one");
  // Opened as the C library opens a file for reading: others may read and write, not delete.
  const auto hold = [&] {
    return CreateFileA(lyrics.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };

  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  editor.command(ID_FILE_SAVE);
  std::string caption, text;
  ASSERT_TRUE(editor.take_message_box(caption, text));
  CloseHandle(held);
  EXPECT_EQ(text, "Can't save file " + lyrics + "!\nPlease check if it is Write-Protected or Read-Only.");
  EXPECT_EQ(wine_test::read_file(lyrics), "one\r\ntwo");
  EXPECT_FALSE(wine_test::file_exists(temporary));

  // Let go while the save waits (its new file is written and stands beside the old one).
  held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  editor.command(ID_FILE_SAVE);
  EXPECT_TRUE(eventually([&] { return wine_test::file_exists(temporary); }));
  CloseHandle(held);
  EXPECT_TRUE(eventually([&] { return editor.status() == "Lyrics saved to " + lyrics + " file."; })) << editor.status();
  EXPECT_EQ(wine_test::read_file(lyrics), "[00:07]one\r\ntwo");
  EXPECT_FALSE(wine_test::file_exists(temporary));
}

// ---- files of today's tools ---------------------------------------------------------------------

// The display's settings beside the editor, with today's LRC reading on or off.
void set_lrc_reading(const ScratchDir& dir, bool on) {
  ASSERT_TRUE(wine_test::write_file(dir.file("Plugins\\plugin.ini"),
                                    std::string("[Zovede Duzuvirar]\r\nLrcTags=") + (on ? "1" : "0") + "\r\n"));
}

// The bytes of `file` with `insert` put in front of the first `before`, both in the file's encoding.
std::string inserted(const std::string& file, const std::string& before, const std::string& insert) {
  const size_t at = file.find(before);
  EXPECT_NE(at, std::string::npos);
  return at == std::string::npos ? file : std::string(file).insert(at, insert);
}

std::string utf16_unit_bytes(std::u16string_view text) { return lrcfixture::utf16_bytes(text).substr(2); }

std::string saved_status(const std::string& path) { return "Lyrics saved to " + path + " file."; }

// With LrcTags=1: each fixture is loaded (the .lrc one beside a song without a .TXT file), saved
// unedited byte for byte, then tagged on its row "[00:23.05]" (or "[00:06]") at 0:07.25 and saved
// with the new tag in the file's encoding and every other byte as it was.
TEST(Cuemark, TodaysLrcFilesAreSavedAsTheyCameWithTheNewTag) {
  struct Case {
    const char* what;
    std::string file;
    const char* extension;
    size_t rows;
    std::string row;  // UTF-8, as the list shows it
    std::string saved;
  } cases[] = {
      {"UTF-8 with mark, CR LF", lrcfixture::utf8_bom(), "lrc", 11, "[00:23.05]",
       inserted(lrcfixture::utf8_bom(), "[00:23.05]", "[00:07.25]")},
      {"UTF-16 LE", lrcfixture::utf16le(), "TXT", 11, "[00:23.05]",
       inserted(lrcfixture::utf16le(), utf16_unit_bytes(u"[00:23.05]"), utf16_unit_bytes(u"[00:07.25]"))},
      {"LF lines", lrcfixture::lf_lines(), "TXT", 7, "[00:06]third",
       inserted(lrcfixture::lf_lines(), "[00:06]", "[00:07.25]")},
      {"trailing spaces", lrcfixture::trailing_spaces(), "lrc", 5, "plain text  ",
       inserted(lrcfixture::trailing_spaces(), "plain", "[00:07.25]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    FakePlayer player;
    const std::string lyrics = dir.file(std::string("song.") + c.extension);
    ASSERT_TRUE(wine_test::write_file(lyrics, c.file));
    player.set_title("2. " + dir.file("song.mp3") + " - Winamp");
    player.set_position_ms(7250);
    Editor editor(dir);
    ASSERT_NE(editor.form(), nullptr);
    set_lrc_reading(dir, true);
    ASSERT_TRUE(editor.load_playing(c.rows)) << editor.rows().size();
    editor.run(ID_FILE_SAVE);
    EXPECT_EQ(editor.status(), saved_status(lyrics));
    EXPECT_EQ(wine_test::read_file(lyrics), c.file);

    const std::vector<std::string> rows = editor.rows();
    const auto at = std::find(rows.begin(), rows.end(), c.row);
    ASSERT_NE(at, rows.end());
    editor.click_row(static_cast<int>(at - rows.begin()));
    editor.run(ID_TAG_ADD);
    EXPECT_EQ(editor.rows()[static_cast<size_t>(at - rows.begin())], "[00:07.25]" + c.row);
    editor.run(ID_FILE_SAVE);
    EXPECT_EQ(wine_test::read_file(lyrics), c.saved);
  }
}

// Without LrcTags every file is bytes: an unedited save changes none of them, trailing spaces and
// LF line ends included.
TEST(Cuemark, AnUneditedSaveKeepsEveryByteWithoutTheSetting) {
  ScratchDir dir;
  FakePlayer player;
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  set_lrc_reading(dir, false);
  const struct {
    std::string file;
    size_t rows;
  } files[] = {{lrcfixture::utf8_bom(), 11}, {lrcfixture::lf_lines(), 7}, {lrcfixture::trailing_spaces(), 5}};
  int song = 0;
  for (const auto& [file, rows] : files) {
    const std::string name = "song" + std::to_string(++song);
    const std::string lyrics = play_song_with_lyrics(dir, player, name, file);
    ASSERT_TRUE(editor.load_playing(rows)) << name;
    editor.click_row(1);
    editor.run(ID_FILE_SAVE);
    EXPECT_EQ(editor.status(), saved_status(lyrics));
    EXPECT_EQ(wine_test::read_file(lyrics), file) << name;
  }
}

// Without LrcTags a UTF-16 file cannot be written back as it came: it is shown for reading only,
// a message says why and what to turn on, and neither Save nor a tag changes the file.
TEST(Cuemark, AUtf16FileWithoutTheSettingIsOpenedForReadingOnly) {
  ScratchDir dir;
  FakePlayer player;
  const std::string lyrics = play_song_with_lyrics(dir, player, "wide", lrcfixture::utf16le());
  Editor editor(dir);
  ASSERT_NE(editor.form(), nullptr);
  set_lrc_reading(dir, false);
  editor.command(ID_FILE_LOAD_PLAYING);
  std::string caption, text;
  ASSERT_TRUE(editor.take_message_box(caption, text));
  EXPECT_EQ(caption, "Quilla's Rodovi Vov Avod v1.39");
  EXPECT_EQ(text.rfind(lyrics + " is a UTF-16 text file.", 0), 0u) << text;
  EXPECT_NE(text.find("LrcTags=1"), std::string::npos) << text;
  ASSERT_TRUE(eventually([&] { return editor.rows().size() == 11; }));
  EXPECT_EQ(editor.rows()[1], lrcfixture::utf8_bytes(u8"[ar:鄧麗君]"));
  editor.click_row(6);
  editor.run(ID_TAG_ADD);
  editor.run(ID_FILE_SAVE);
  editor.run(ID_FILE_SAVE_AS);
  EXPECT_NE(editor.status(), saved_status(lyrics));
  EXPECT_EQ(wine_test::read_file(lyrics), lrcfixture::utf16le());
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
