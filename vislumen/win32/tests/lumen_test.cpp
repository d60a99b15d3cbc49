// vis_lumen.dll under Wine: as the stand-in player's visualization, and, where a test needs what
// the player does not do (an MP3 title, a given playlist, a title without a path), hosted here the
// way the player hosts it (Init, Render once per frame and Quit on a thread of their own that
// pumps the window's messages) under a scripted player window.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/testing/lrc_fixtures.h"
#include "player_api/winamp_vis.h"
#include "tests/wine_support/fake_player.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/standin_player.h"
#include "tests/wine_support/wine_support.h"
#include "win32common/message_pump.h"
#include "win32common/proc_address.h"

namespace {

using wine_test::FakePlayer;
using wine_test::ScratchDir;
using wine_test::StandinPlayer;

using wine_test::eventually;

// The plug-in copied into a scratch folder (its settings file lands there too), loaded and run.
class VisHost {
 public:
  VisHost(const ScratchDir& dir, HWND player) {
    dll_path_ = dir.file("vis_lumen.dll");
    wine_test::copy_file(wine_test::out_path("Plugins\\vis_lumen.dll"), dll_path_);
    library_ = LoadLibraryA(dll_path_.c_str());
    if (!library_) {
      load_error_ = GetLastError();
      return;
    }
    auto get_header = proc_address<VisGetHeaderFn>(library_, kVisExportName);
    header_ = get_header ? get_header() : nullptr;
    module_ = header_ ? header_->get_module(0) : nullptr;
    if (!module_) return;
    module_->parent = player;
    module_->instance = library_;
    module_->sample_rate = 44100;
    module_->channels = 2;
    thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
    if (!thread_) thread_error_ = GetLastError();
  }
  ~VisHost() {
    stop();
    if (library_) FreeLibrary(library_);
  }

  WinampVisHeader* header() const { return header_; }
  WinampVisModule* module() const { return module_; }
  int init_result() const { return init_result_; }
  // What the plug-in's thread got to, for a failure message.
  std::string story() const {
    if (!library_) return "the plug-in did not load: error " + std::to_string(load_error_);
    if (!module_) return "the plug-in gave no module";
    if (!thread_ && !finished_) return "no thread for the plug-in: error " + std::to_string(thread_error_);
    return "init returned " + std::to_string(init_result_) + ", " + std::to_string(renders_) + " renders" +
           (finished_ ? ", finished" : "");
  }
  int renders() const { return renders_; }
  bool finished() const { return finished_; }

  // The lyrics window and its list, once Init made them.
  HWND window() const { return FindWindowA("LumenVis", nullptr); }
  HWND list() const { return window() ? GetDlgItem(window(), 1) : nullptr; }

  std::vector<std::string> rows() const { return list() ? wine_test::list_rows(list()) : std::vector<std::string>{}; }
  int selection() const { return static_cast<int>(SendMessageA(list(), LB_GETCURSEL, 0, 0)); }

  // Waits until the plug-in has been rendered `count` more times.
  bool wait_renders(int count) {
    const int target = renders_ + count;
    return eventually([&] { return renders_ >= target || finished_; });
  }

  void stop() {
    if (!thread_) return;
    stop_ = true;
    WaitForSingleObject(thread_, wine_test::kPatienceMs);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  static DWORD WINAPI run(void* param) {
    auto* self = static_cast<VisHost*>(param);
    WinampVisModule* m = self->module_;
    self->init_result_ = m->init(m);
    if (self->init_result_ == 0) {
      while (!self->stop_) {
        if (!dispatch_waiting_messages()) break;
        m->render(m);
        ++self->renders_;
        Sleep(15);
      }
      m->quit(m);
    }
    self->finished_ = true;
    return 0;
  }

  std::string dll_path_;
  HMODULE library_ = nullptr;
  DWORD load_error_ = 0;
  DWORD thread_error_ = 0;
  WinampVisHeader* header_ = nullptr;
  WinampVisModule* module_ = nullptr;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> renders_{0};
  std::atomic<int> init_result_{-1};
};

std::string id3_tag(const std::string& title, const std::string& artist) {
  std::string tag(128, '\0');
  tag.replace(0, 3, "TAG");
  tag.replace(3, title.size(), title);
  tag.replace(33, artist.size(), artist);
  tag.replace(93, 4, "2003");
  return tag;
}

TEST(LumenPlugin, HeaderAndModuleRecord) {
  ScratchDir dir;
  FakePlayer player;
  VisHost host(dir, player.window());
  ASSERT_NE(host.header(), nullptr);
  EXPECT_EQ(host.header()->version, 0x101);
  EXPECT_STREQ(host.header()->description, "Quilla's Zovede Duzuvirar v1.39");
  EXPECT_EQ(host.header()->get_module(1), nullptr);
  WinampVisModule* m = host.module();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->description, "Zovede Duzuvirar");
  EXPECT_EQ(m->latency_ms, 25);
  EXPECT_EQ(m->delay_ms, 25);
  EXPECT_EQ(m->spectrum_channels, 0);
  EXPECT_EQ(m->waveform_channels, 2);
  ASSERT_TRUE(eventually([&] { return host.init_result() != -1; }));
  EXPECT_EQ(host.init_result(), 0);
  // The first render reads the player's title; one without a dash is followed directly by the name.
  ASSERT_TRUE(host.wait_renders(2));
  EXPECT_EQ(wine_test::window_text(host.window()), "Winamp [Stopped]Quilla's Zovede Duzuvirar v1.39");
}

// The plug-in as the stand-in's visualization (from <scratch>\Plugins, in the player's process),
// the player playing one silent song, its path in the title, under the manual clock, which keeps
// the song where it is put. `lyrics` (unless empty) is written beside the song first.
class LumenStage {
 public:
  // `lyrics_extension` names the lyrics file beside the song; `settings` (unless empty) is the
  // plug-in's settings file.
  LumenStage(const std::string& song_name, const std::string& lyrics, const std::string& locale = "",
             const std::string& lyrics_extension = "TXT", const std::string& settings = "")
      : song_(dir_.file(song_name + ".wav")) {
    const std::string dll = plugins() + "\\vis_lumen.dll";
    if (!CreateDirectoryA(plugins().c_str(), nullptr) ||
        !wine_test::copy_file(wine_test::out_path("Plugins\\vis_lumen.dll"), dll) ||
        !wine_test::write_silent_clip(song_, 20) ||
        (!lyrics.empty() && !wine_test::write_file(dir_.file(song_name + "." + lyrics_extension), lyrics)) ||
        (!settings.empty() && !wine_test::write_file(plugins() + "\\plugin.ini", settings)))
      return;
    if (player_.start("--clock manual --title path --vis " + wine_test::quote(dll) + " " + wine_test::quote(song_),
                      locale))
      window_ = wine_test::wait_for_shown_window("LumenVis", player_.process_id());
  }

  StandinPlayer& player() { return player_; }
  HWND window() const { return window_; }  // null when the start failed
  HWND list() const { return GetDlgItem(window_, 1); }
  const std::string& song() const { return song_; }
  std::string plugins() const { return dir_.file("Plugins"); }
  // What went wrong, for a failed start.
  std::string story() const { return player_.output() + player_.log(); }

 private:
  ScratchDir dir_;
  std::string song_;
  StandinPlayer player_{dir_};
  HWND window_ = nullptr;
};

TEST(LumenInStandin, ShowsTheRowsAndFollowsThePlayPosition) {
  LumenStage stage("song", "a\r\nb\r\n[00:10]c\r\nd\r\n[00:05][00:15]e\r\n");
  ASSERT_NE(stage.window(), nullptr) << stage.story();
  StandinPlayer& player = stage.player();
  const HWND window = stage.window();
  const std::string song = stage.song();
  const std::string plugins = stage.plugins();
  const HWND list = GetDlgItem(window, 1);
  const std::vector<std::string> expected = {" a", " b", " c", " d", " e", " "};
  ASSERT_TRUE(eventually([&] { return wine_test::list_rows(list) == expected; }));
  EXPECT_TRUE(eventually([&] {
    return wine_test::window_text(window) == "1. " + song + " - Quilla's Zovede Duzuvirar v1.39";
  })) << wine_test::window_text(window);
  const auto selection = [&] { return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)); };
  EXPECT_EQ(selection(), -1);  // at the start no tag has come yet

  struct Step {
    int position_ms;
    int row;
  } steps[] = {{7000, 4}, {9999, 4}, {12000, 2}, {16000, 4}, {5000, 4}, {10000, 2}};
  for (const Step& s : steps) {
    ASSERT_TRUE(player.jump(s.position_ms));
    EXPECT_TRUE(eventually([&] { return selection() == s.row; })) << s.position_ms << ": row " << selection();
  }

  // A double click makes the player jump to the row's next tag, or its first one after the last.
  struct Click {
    int now_ms;
    int jump_ms;
  } clicks[] = {{12000, 15000}, {16000, 5000}};
  for (const Click& c : clicks) {
    ASSERT_TRUE(player.jump(c.now_ms));
    // A click selects the row and holds the highlight there for a while; between the two
    // messages the display may have moved the highlight on, so click until the row stays.
    ASSERT_TRUE(eventually([&] {
      SendMessageW(list, LB_SETCURSEL, 4, 0);
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      return selection() == 4;
    }));
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(1, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_TRUE(eventually([&] { return player.position_ms() == c.jump_ms; }))
        << c.now_ms << ": at " << player.position_ms();
  }

  // Keys pressed over the lyrics reach the player.
  PostMessageW(list, WM_KEYDOWN, 'X', 0);
  EXPECT_TRUE(eventually([&] { return player.log().find("key down 0x58") != std::string::npos; })) << player.log();

  // Closing the player quits the display, which saves its settings beside the library.
  EXPECT_EQ(player.close(), 0u);
  const std::string ini = wine_test::read_file(plugins + "\\plugin.ini");
  EXPECT_NE(ini.find("[Zovede Duzuvirar]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("CenterWindow=11"), std::string::npos) << ini;
  EXPECT_NE(ini.find("UserBgColor=00D5FFD5"), std::string::npos) << ini;
}

// With LrcTags=1, today's LRC files (UTF-8 with its mark as the ".lrc" beside the song, UTF-16 as
// the ".TXT") are shown without their header rows and word tags, in characters the ANSI code page
// lacks, and highlighted line by line at their centisecond times, moved 250 ms sooner by their
// offset; a double click jumps to the millisecond.
TEST(LumenInStandin, TodaysLrcFilesAreHighlightedToTheCentisecond) {
  const std::vector<std::string> rows = {
      " ", lrcfixture::utf8_bytes(u8" 開頭 \U0001F3B5"), lrcfixture::utf8_bytes(u8" 你問我愛你有多深"),
      lrcfixture::utf8_bytes(u8" 我愛你有幾分"), " ", " end line"};
  const struct {
    std::string file;
    const char* extension;
  } files[] = {{lrcfixture::utf8_bom(), "lrc"}, {lrcfixture::utf16le(), "TXT"}};
  for (const auto& [file, extension] : files) {
    SCOPED_TRACE(extension);
    LumenStage stage("song", file, "", extension, "[Zovede Duzuvirar]\r\nLrcTags=1\r\n");
    ASSERT_NE(stage.window(), nullptr) << stage.story();
    StandinPlayer& player = stage.player();
    const HWND list = stage.list();
    ASSERT_TRUE(eventually([&] { return wine_test::list_rows(list) == rows; })) << wine_test::list_rows(list).size();
    const auto selection = [&] { return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)); };
    // Tags (after the offset): row 1 at 1.25 s, row 2 at 12.09 s, row 3 at 17.55 s, the empty
    // row 4 at 22.80 s, row 5 at 25.506 s (beyond the clip).
    struct Step {
      int position_ms;
      int row;
    } steps[] = {{1300, 1}, {12050, 1}, {12100, 2}, {17540, 2}, {17560, 3}, {19990, 3}, {12095, 2}, {1200, 2}};
    for (const Step& s : steps) {
      ASSERT_TRUE(player.jump(s.position_ms));
      EXPECT_TRUE(eventually([&] { return selection() == s.row; })) << s.position_ms << ": row " << selection();
    }
    ASSERT_TRUE(player.jump(5000));
    ASSERT_TRUE(eventually([&] {
      SendMessageW(list, LB_SETCURSEL, 1, 0);
      SendMessageW(stage.window(), WM_COMMAND, MAKEWPARAM(1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      return selection() == 1;
    }));
    SendMessageW(stage.window(), WM_COMMAND, MAKEWPARAM(1, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_TRUE(eventually([&] { return player.position_ms() == 1250; })) << player.position_ms();
    EXPECT_EQ(player.close(), 0u);
    EXPECT_NE(wine_test::read_file(stage.plugins() + "\\plugin.ini").find("LrcTags=1"), std::string::npos);
  }
}

// The stand-in shows the song by name and has no playlist file to write: the lookup fails and its
// message comes up, the player still answers and quits while it is up, and the display's settings
// are saved on the way.
TEST(LumenInStandin, ThePlayerQuitsWhileTheLookupMessageIsUp) {
  ScratchDir dir;
  const std::string plugins = dir.file("Plugins");
  ASSERT_TRUE(CreateDirectoryA(plugins.c_str(), nullptr));
  ASSERT_TRUE(wine_test::copy_file(wine_test::out_path("Plugins\\vis_lumen.dll"), plugins + "\\vis_lumen.dll"));
  ASSERT_TRUE(wine_test::write_silent_clip(dir.file("tune.wav"), 20));
  StandinPlayer player(dir);
  ASSERT_TRUE(player.start("--clock manual --title name --vis " + wine_test::quote(plugins + "\\vis_lumen.dll") + " " +
                           wine_test::quote(dir.file("tune.wav"))))
      << player.output();
  HWND box = nullptr;
  ASSERT_TRUE(eventually([&] {
    box = FindWindowA("#32770", "1. tune - Winamp");
    return box != nullptr && IsWindowVisible(box);
  })) << player.log();
  EXPECT_TRUE(player.jump(3000));
  EXPECT_EQ(player.position_ms(), 3000);
  EXPECT_EQ(player.close(), 0u);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_NE(wine_test::read_file(plugins + "\\plugin.ini").find("[Zovede Duzuvirar]"), std::string::npos);
}

// What a run of the display under a system language shows.
struct LanguageCase {
  const char* locale;  // Unix locale the player starts under, "" = the test's own
  std::vector<std::string> rows_without_lyrics;
  const char* ok;
  const char* cancel;
  const char* extension_label;
  const char* lrc_label;
};

// The display of a song without lyrics (the ID3 rows) and its Configuration dialog, opened by
// the player's own "Config" button: Cancel drops an edited extension, OK saves it.
void check_rows_and_configuration(const LanguageCase& language) {
  constexpr int kPlayerConfigButton = 111;
  constexpr int kExtensionBox = 1003, kExtensionLabel = 1002, kLrcTagsBox = 1020;
  LumenStage stage("bare", "", language.locale);
  ASSERT_NE(stage.window(), nullptr) << stage.story();
  StandinPlayer& player = stage.player();
  const HWND window = stage.window();
  const std::string plugins = stage.plugins();
  EXPECT_TRUE(eventually([&] { return wine_test::list_rows(GetDlgItem(window, 1)) == language.rows_without_lyrics; }))
      << wine_test::list_rows(GetDlgItem(window, 1)).size() << " rows";

  const std::string ini_path = plugins + "\\plugin.ini";
  struct Round {
    const char* shown;
    int button;
  } rounds[] = {{"", IDCANCEL}, {"", IDOK}, {"LRC", IDCANCEL}};  // empty: the default extension
  for (const Round& r : rounds) {
    player.command(kPlayerConfigButton);
    const HWND dialog = wine_test::wait_for_shown_window("#32770", player.process_id());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(wine_test::window_text(GetDlgItem(dialog, IDOK)), language.ok);
    EXPECT_EQ(wine_test::window_text(GetDlgItem(dialog, IDCANCEL)), language.cancel);
    EXPECT_EQ(wine_test::window_text(GetDlgItem(dialog, kExtensionLabel)), language.extension_label);
    EXPECT_EQ(wine_test::window_text(GetDlgItem(dialog, kExtensionBox)), r.shown);
    EXPECT_EQ(wine_test::window_text(GetDlgItem(dialog, kLrcTagsBox)), language.lrc_label);
    SendMessageW(GetDlgItem(dialog, kExtensionBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"LRC"));
    SendMessageW(GetDlgItem(dialog, kLrcTagsBox), BM_SETCHECK, BST_CHECKED, 0);
    wine_test::post_click(dialog, r.button);
    ASSERT_TRUE(eventually([&] { return !IsWindow(dialog); }));
    if (r.button == IDOK) {
      // Applied on the display's window thread, which saves the settings at once.
      EXPECT_TRUE(eventually([&] {
        const std::string ini = wine_test::read_file(ini_path);
        return ini.find("ExtFname=LRC") != std::string::npos && ini.find("LrcTags=1") != std::string::npos;
      })) << wine_test::read_file(ini_path);
    }
  }
  const DWORD exit_code = player.close();
  // (Started through the locale setter, the process waited for is that one.)
  if (!*language.locale) {
    EXPECT_EQ(exit_code, 0u);
  }
  EXPECT_FALSE(IsWindow(player.window()));
  EXPECT_NE(wine_test::read_file(ini_path).find("ExtFname=LRC"), std::string::npos);
}

TEST(LumenInStandin, ConfigurationOkSavesAndCancelDrops) {
  check_rows_and_configuration({"", {"ID3 data unavailable", "Lyrics unavailable"}, "OK", "Cancel", "Extended filename:",
                                "Read today's LRC files (1/100 s tags, UTF-8, UTF-16)"});
}

TEST(LumenInStandin, TraditionalChineseSystemShowsTheChineseTexts) {
  check_rows_and_configuration({"zh_TW.UTF-8", {"無 ID3 資料", "無歌詞檔"}, "確定", "取消", "歌詞副檔名：",
                                "讀取現今的 LRC 歌詞檔 (1/100 秒標籤、UTF-8、UTF-16)"});
}

TEST(LumenPlugin, MissingLyricsShowTheId3Rows) {
  ScratchDir dir;
  ASSERT_TRUE(wine_test::write_file(dir.file("tune.mp3"), std::string(500, 'm') + id3_tag("My Title", "Singer")));
  ASSERT_TRUE(wine_test::write_file(dir.file("bare.mp3"), std::string(500, 'm')));
  FakePlayer player;
  player.set_title("1. " + dir.file("tune.mp3") + " - Winamp");
  VisHost host(dir, player.window());
  const std::vector<std::string> tagged = {"Title: My Title", "Artist: Singer", "Album:", "Year: 2003", "Comment:",
                                           "Lyrics unavailable"};
  EXPECT_TRUE(eventually([&] { return host.rows() == tagged; }));
  player.set_title("2. " + dir.file("bare.mp3") + " - Winamp");
  const std::vector<std::string> untagged = {"ID3 data unavailable", "Lyrics unavailable"};
  EXPECT_TRUE(eventually([&] { return host.rows() == untagged; }));
}

TEST(LumenPlugin, PlaylistEntryOfAnExtendedPlaylist) {
  ScratchDir dir;
  ASSERT_TRUE(wine_test::write_file(dir.file("one.TXT"), "[00:01]one"));
  ASSERT_TRUE(wine_test::write_file(dir.file("two.TXT"), "[00:01]two\r\n[00:02]second line"));
  // The player writes its playlist beside its program file, with the extension m3u.
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string playlist = exe;
  playlist = playlist.substr(0, playlist.rfind('.') + 1) + "m3u";
  ASSERT_TRUE(wine_test::write_file(playlist, ""));
  FakePlayer player;
  player.set_playlist(playlist,
                      {"#EXTM3U", "#EXTINF:10,Artist - One", dir.file("one.mp3"), "#EXTINF:20,Artist - Two",
                       dir.file("two.mp3")},
                      1);
  player.set_title("2. Artist - Two - Winamp");
  VisHost host(dir, player.window());
  const std::vector<std::string> expected = {" two", " second line"};
  EXPECT_TRUE(eventually([&] { return host.rows() == expected; })) << host.story();
  EXPECT_GE(player.playlist_requests(), 1);
  host.stop();
  DeleteFileA(playlist.c_str());
}

// No playlist file beside this program, the player's: no way to a song path without one in the
// title. (A handle the last test's player still holds would make the first delete fail, and the
// lookup would then find that test's song.)
bool without_playlist_file() {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string playlist = exe;
  playlist = playlist.substr(0, playlist.rfind('.') + 1) + "m3u";
  return eventually([&] {
    DeleteFileA(playlist.c_str());
    return !wine_test::file_exists(playlist);
  });
}

TEST(LumenPlugin, FailedLookupExplainsAndEndsTheDisplay) {
  ScratchDir dir;
  ASSERT_TRUE(without_playlist_file());
  FakePlayer player;
  const std::string title = "7. Somebody - Something - Winamp";
  player.set_title(title);
  VisHost host(dir, player.window());
  std::string caption, text;
  ASSERT_TRUE(wine_test::take_message_box(GetCurrentProcessId(), caption, text));
  EXPECT_EQ(caption, title);
  EXPECT_EQ(text.rfind("Sorry! Can't get your lyrics filename!", 0), 0u) << text;
  EXPECT_TRUE(eventually([&] { return host.finished(); }));
  EXPECT_EQ(host.window(), nullptr);
}

// The message of a failed lookup does not hold the player's visualization thread: the display
// goes on being rendered while it is up, and stopping the display then ends it at once, closes the
// message and saves the settings.
TEST(LumenPlugin, StoppingTheDisplayWhileTheLookupMessageIsUp) {
  ScratchDir dir;
  ASSERT_TRUE(without_playlist_file());
  FakePlayer player;
  const std::string title = "8. Nobody - Nothing - Winamp";
  player.set_title(title);
  VisHost host(dir, player.window());
  HWND box = nullptr;
  ASSERT_TRUE(eventually([&] {
    box = FindWindowA("#32770", title.c_str());
    return box != nullptr && IsWindowVisible(box);
  })) << host.story();
  EXPECT_TRUE(host.wait_renders(10));
  EXPECT_FALSE(host.finished());
  DeleteFileA(dir.file("plugin.ini").c_str());
  host.stop();
  EXPECT_TRUE(host.finished()) << host.story();
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(host.window(), nullptr);
  EXPECT_NE(wine_test::read_file(dir.file("plugin.ini")).find("[Zovede Duzuvirar]"), std::string::npos);
}

// With the font fitted to the window, a change of the window's size that leaves the fitted size as
// it was does not rewrite the settings file; quitting does.
TEST(LumenPlugin, ASizeChangeThatKeepsTheFontWritesNoSettings) {
  ScratchDir dir;
  const std::string ini = dir.file("plugin.ini");
  ASSERT_TRUE(wine_test::write_file(ini, "[Zovede Duzuvirar]\r\nAutoResize=1\r\nResizeMethod=1\r\n"));
  ASSERT_TRUE(wine_test::write_file(dir.file("song.TXT"), "[00:01]hello world\r\n[00:02]second line"));
  FakePlayer player;
  player.set_position_ms(1500);
  player.set_title("1. " + dir.file("song.mp3") + " - Winamp");
  VisHost host(dir, player.window());
  const std::vector<std::string> expected = {" hello world", " second line"};
  ASSERT_TRUE(eventually([&] { return host.rows() == expected; }));
  ASSERT_TRUE(host.wait_renders(3));
  ASSERT_TRUE(DeleteFileA(ini.c_str()));
  RECT r{};
  GetWindowRect(host.window(), &r);
  for (int taller : {10, 20, 30}) {
    SetWindowPos(host.window(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top + taller, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(host.wait_renders(3));
  }
  EXPECT_FALSE(wine_test::file_exists(ini));
  host.stop();
  EXPECT_TRUE(wine_test::file_exists(ini));
}

// The player calls the configuration entry on its own (window) thread.
DWORD WINAPI run_configuration(void* module) {
  static_cast<WinampVisModule*>(module)->config(static_cast<WinampVisModule*>(module));
  return 0;
}

// The Configuration dialog ended by its close box still saves the settings.
TEST(LumenPlugin, ConfigurationClosedByItsCloseBoxSaves) {
  ScratchDir dir;
  FakePlayer player;
  VisHost host(dir, player.window());
  ASSERT_TRUE(eventually([&] { return host.window() != nullptr; })) << host.story();
  const std::string ini = dir.file("plugin.ini");
  DeleteFileA(ini.c_str());
  HANDLE config = CreateThread(nullptr, 0, run_configuration, host.module(), 0, nullptr);
  ASSERT_NE(config, nullptr);
  const HWND dialog = wine_test::wait_for_shown_window("#32770", GetCurrentProcessId());
  ASSERT_NE(dialog, nullptr);
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(config, wine_test::kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(config);
  EXPECT_NE(wine_test::read_file(ini).find("UserBgColor=00D5FFD5"), std::string::npos) << wine_test::read_file(ini);
}

TEST(LumenPlugin, LayoutOfTheConfigurationDialogFits) {
  ScratchDir dir;
  FakePlayer player;
  VisHost host(dir, player.window());
  ASSERT_TRUE(eventually([&] { return host.window() != nullptr; })) << host.story();
  HANDLE config = CreateThread(nullptr, 0, run_configuration, host.module(), 0, nullptr);
  ASSERT_NE(config, nullptr);
  const HWND dialog = wine_test::wait_for_shown_window("#32770", GetCurrentProcessId());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(wine_test::layout_faults(dialog), std::vector<std::string>{});
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(config, wine_test::kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(config);
}

TEST(LumenPlugin, StoppedTitleLeavesTheWindowAlone) {
  ScratchDir dir;
  FakePlayer player;
  player.set_title("Winamp 2.81 [Stopped]");
  VisHost host(dir, player.window());
  ASSERT_TRUE(eventually([&] { return host.window() != nullptr; })) << host.story();
  ASSERT_TRUE(host.wait_renders(20));
  EXPECT_FALSE(host.finished());
  EXPECT_TRUE(host.rows().empty());
}

}  // namespace
