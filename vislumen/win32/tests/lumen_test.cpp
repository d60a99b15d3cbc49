// vis_lumen.dll under Wine, hosted the way the player hosts a visualization: the module's Init,
// Render once per frame and Quit on a thread of their own that pumps the window's messages, with
// a scripted player window as the module's parent.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "player_api/winamp_vis.h"
#include "tests/wine_support/fake_player.h"
#include "tests/wine_support/wine_support.h"
#include "win32common/proc_address.h"

namespace {

using wine_test::FakePlayer;
using wine_test::ScratchDir;

constexpr DWORD kLongWait = wine_test::kPatienceMs;  // 32-bit code may run emulated

using wine_test::eventually;

// The plug-in copied into a scratch folder (its settings file lands there too), loaded and run.
class VisHost {
 public:
  VisHost(const ScratchDir& dir, HWND player) {
    dll_path_ = dir.file("vis_lumen.dll");
    wine_test::copy_file(wine_test::out_path("Plugins\\vis_lumen.dll"), dll_path_);
    library_ = LoadLibraryA(dll_path_.c_str());
    if (!library_) return;
    auto get_header = proc_address<VisGetHeaderFn>(library_, kVisExportName);
    header_ = get_header ? get_header() : nullptr;
    module_ = header_ ? header_->get_module(0) : nullptr;
    if (!module_) return;
    module_->parent = player;
    module_->instance = library_;
    module_->sample_rate = 44100;
    module_->channels = 2;
    thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
  }
  ~VisHost() {
    stop();
    if (library_) FreeLibrary(library_);
  }

  WinampVisHeader* header() const { return header_; }
  WinampVisModule* module() const { return module_; }
  int init_result() const { return init_result_; }
  int renders() const { return renders_; }
  bool finished() const { return finished_; }

  // The lyrics window and its list, once Init made them.
  HWND window() const { return FindWindowA("LumenVis", nullptr); }
  HWND list() const { return window() ? GetDlgItem(window(), 1) : nullptr; }

  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    HWND l = list();
    if (!l) return out;
    const int n = static_cast<int>(SendMessageA(l, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[1024] = {};
      if (SendMessageA(l, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
        SendMessageA(l, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  int selection() const { return static_cast<int>(SendMessageA(list(), LB_GETCURSEL, 0, 0)); }

  // Waits until the plug-in has been rendered `count` more times.
  bool wait_renders(int count) {
    const int target = renders_ + count;
    return eventually([&] { return renders_ >= target || finished_; });
  }

  void stop() {
    if (!thread_) return;
    stop_ = true;
    WaitForSingleObject(thread_, kLongWait);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  static DWORD WINAPI run(void* param) {
    auto* self = static_cast<VisHost*>(param);
    WinampVisModule* m = self->module_;
    self->init_result_ = m->init(m);
    if (self->init_result_ == 0) {
      bool quit_asked = false;
      while (!self->stop_ && !quit_asked) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          if (msg.message == WM_QUIT) {
            quit_asked = true;
            break;
          }
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
        if (quit_asked) break;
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

TEST(LumenPlugin, ShowsTheRowsAndFollowsThePosition) {
  ScratchDir dir;
  ASSERT_TRUE(wine_test::write_file(dir.file("song.mp3"), std::string(1000, 'm')));
  ASSERT_TRUE(wine_test::write_file(dir.file("song.TXT"), "a\r\nb\r\n[00:10]c\r\nd\r\n[00:05]e\r\n"));
  FakePlayer player;
  player.set_title("1. " + dir.file("song.mp3") + " - Winamp");
  player.set_position_ms(-1);
  VisHost host(dir, player.window());
  const std::vector<std::string> expected = {" a", " b", " c", " d", " e", " "};
  ASSERT_TRUE(eventually([&] { return host.rows() == expected; }));
  EXPECT_EQ(wine_test::window_text(host.window()), "1. " + dir.file("song.mp3") + " - Quilla's Zovede Duzuvirar v1.39");

  struct Step {
    int position_ms;
    int row;
  } steps[] = {{3000, -1}, {7000, 4}, {9999, 4}, {12000, 2}, {5000, 4}};
  for (const Step& s : steps) {
    player.set_position_ms(s.position_ms);
    if (s.row < 0) {
      ASSERT_TRUE(host.wait_renders(10));
      EXPECT_EQ(host.selection(), -1) << s.position_ms;
    } else {
      EXPECT_TRUE(eventually([&] { return host.selection() == s.row; })) << s.position_ms;
    }
  }
  // Keys pressed over the lyrics reach the player.
  PostMessageA(host.list(), WM_KEYDOWN, 'X', 0);
  EXPECT_TRUE(eventually([&] {
    for (WPARAM k : player.keys_down())
      if (k == 'X') return true;
    return false;
  }));
  host.stop();
  // Quit saved the settings beside the library.
  const std::string ini = wine_test::read_file(dir.file("plugin.ini"));
  EXPECT_NE(ini.find("[Zovede Duzuvirar]"), std::string::npos);
  EXPECT_NE(ini.find("CenterWindow=11"), std::string::npos);
  EXPECT_NE(ini.find("UserBgColor=00D5FFD5"), std::string::npos);
}

TEST(LumenPlugin, DoubleClickJumpsToTheRowsNextTag) {
  ScratchDir dir;
  ASSERT_TRUE(wine_test::write_file(dir.file("song.mp3"), "m"));
  ASSERT_TRUE(wine_test::write_file(dir.file("song.TXT"), "x\r\n[00:20][01:20]refrain\r\nother"));
  FakePlayer player;
  player.set_title("1. " + dir.file("song.mp3") + " - Winamp");
  VisHost host(dir, player.window());
  ASSERT_TRUE(eventually([&] { return host.rows().size() == 3; }));
  struct Case {
    int now_ms;
    int jump_ms;
  } cases[] = {{30000, 80000}, {90000, 20000}};
  for (const Case& c : cases) {
    player.set_position_ms(c.now_ms);
    const int jumps = player.jump_count();
    SendMessageA(host.list(), LB_SETCURSEL, 1, 0);
    SendMessageA(host.window(), WM_COMMAND, MAKEWPARAM(1, LBN_DBLCLK), reinterpret_cast<LPARAM>(host.list()));
    ASSERT_TRUE(eventually([&] { return player.jump_count() > jumps; }));
    EXPECT_EQ(player.last_jump_ms(), c.jump_ms) << c.now_ms;
  }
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
  EXPECT_TRUE(eventually([&] { return host.rows() == expected; }));
  EXPECT_GE(player.playlist_requests(), 1);
  host.stop();
  DeleteFileA(playlist.c_str());
}

struct BoxSearch {
  std::string caption;
  HWND found = nullptr;
};

BOOL CALLBACK find_box(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<BoxSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char cls[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  if (pid == GetCurrentProcessId() && std::string(cls) == "#32770" && wine_test::window_text(hwnd) == s->caption) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

TEST(LumenPlugin, FailedLookupExplainsAndEndsTheDisplay) {
  ScratchDir dir;
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string playlist = exe;
  playlist = playlist.substr(0, playlist.rfind('.') + 1) + "m3u";
  DeleteFileA(playlist.c_str());  // no playlist file: no way to the song path
  FakePlayer player;
  const std::string title = "7. Somebody - Something - Winamp";
  player.set_title(title);
  VisHost host(dir, player.window());
  BoxSearch search{title};
  ASSERT_TRUE(eventually([&] {
    search.found = nullptr;
    EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  }));
  const std::string text = wine_test::window_text(GetDlgItem(search.found, 0xFFFF));
  EXPECT_EQ(text.rfind("Sorry! Can't get your lyrics filename!", 0), 0u) << text;
  PostMessageA(search.found, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(eventually([&] { return host.finished(); }));
  EXPECT_EQ(host.window(), nullptr);
}

TEST(LumenPlugin, StoppedTitleLeavesTheWindowAlone) {
  ScratchDir dir;
  FakePlayer player;
  player.set_title("Winamp 2.81 [Stopped]");
  VisHost host(dir, player.window());
  ASSERT_TRUE(eventually([&] { return host.window() != nullptr; }));
  ASSERT_TRUE(host.wait_renders(20));
  EXPECT_FALSE(host.finished());
  EXPECT_TRUE(host.rows().empty());
}

}  // namespace
