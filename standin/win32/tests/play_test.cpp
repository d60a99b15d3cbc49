// `standin play` driven from another process the way the tools drive the player: found by its
// window class, every message of the player's table, sent and posted.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "common/pcm_wav.h"
#include "player_api/player_messages.h"
#include "player_driver.h"
#include "standin/player_ipc.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;
using namespace player_driver;

namespace {

PcmClip tone_clip(int seconds) {
  PcmClip c;
  c.sample_rate = 22050;
  c.channels = 2;
  for (int i = 0; i < seconds * c.sample_rate; ++i) {
    const int16_t v = static_cast<int16_t>((i % 50) * 200 - 5000);
    c.samples.push_back(v);
    c.samples.push_back(static_cast<int16_t>(-v));
  }
  return c;
}

struct Player {
  BackgroundProcess process;
  HWND window = nullptr;
};

struct PlayFixture : ::testing::Test {
  ScratchDir dir;
  std::string exe = dir.file("Winamp.exe");
  void SetUp() override {
    ASSERT_TRUE(copy_file(out_path("tools\\standin.exe"), exe));
    ASSERT_TRUE(write_pcm_wav_file(dir.file("one.wav"), tone_clip(4)));
    ASSERT_TRUE(write_pcm_wav_file(dir.file("two.wav"), tone_clip(2)));
  }
  void start(Player& p, const std::string& args, const std::string& name = "out.txt") {
    ASSERT_TRUE(p.process.start(quote(exe) + " play " + args, dir.file(name)));
    p.window = wait_for_class_window(kPlayerWindowClass, p.process.id(), kWaitMs);
    ASSERT_NE(p.window, nullptr) << read_file(dir.file(name));
  }
  std::string log() { return read_file(dir.file("log.txt")); }
};

TEST_F(PlayFixture, LayoutOfTheWindowFits) {
  Player p;
  start(p, "");
  EXPECT_EQ(foreign_layout_faults(p.window), std::vector<std::string>{});
}

TEST_F(PlayFixture, AnswersEveryMessageOfTheTable) {
  Player p;
  start(p, "--clock manual --version 6400 --log " + quote(dir.file("log.txt")));
  const HWND w = p.window;
  EXPECT_EQ(ipc(w, 0, kIpcGetVersion), 6400);
  EXPECT_EQ(window_text(w), "Winamp [Stopped]");

  // Soiree's way: clear posted, the path byte by byte, play posted.
  PostMessageA(w, WM_USER, 0, kIpcPlaylistClear);
  send_path(w, dir.file("one.wav"));
  send_path(w, dir.file("two.wav"));
  const std::string odd = dir.file("caf\xe9 \x80\xff.wav");  // bytes above 0x7F arrive as negative numbers
  send_path(w, odd);
  PostMessageA(w, WM_USER, 0, kIpcPlay);
  EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == 1; }));
  EXPECT_EQ(window_text(w), "1. one - Winamp");
  EXPECT_EQ(ipc(w, 0, kIpcGetOutputTime), 0);  // the manual clock stands still
  EXPECT_EQ(ipc(w, 1, kIpcGetOutputTime), 4);

  EXPECT_EQ(ipc(w, 2500, kIpcJumpToTime), 0);
  EXPECT_EQ(ipc(w, 0, kIpcGetOutputTime), 2500);

  // Write the playlist: extended form beside the program, answer = current entry.
  EXPECT_EQ(ipc(w, 0, kIpcWritePlaylist), 0);
  EXPECT_EQ(read_file(dir.file("Winamp.m3u")), "#EXTM3U\r\n#EXTINF:4,one\r\n" + dir.file("one.wav") +
                                                   "\r\n#EXTINF:2,two\r\n" + dir.file("two.wav") +
                                                   "\r\n#EXTINF:-1,caf\xe9 \x80\xff\r\n" + odd + "\r\n");

  // Pause toggle, posted and sent.
  PostMessageA(w, WM_COMMAND, kCmdPauseToggle, 0);
  EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == 3; }));
  EXPECT_EQ(window_text(w), "1. one - Winamp [Paused]");
  ask(w, WM_COMMAND, kCmdPauseToggle, 0);
  EXPECT_EQ(ipc(w, 0, kIpcIsPlaying), 1);

  // Volume steps.
  // (A sent message can be served before posted ones still queued: the send waits for them.)
  PostMessageA(w, WM_COMMAND, kCmdVolumeUp, 0);
  PostMessageA(w, WM_COMMAND, kCmdVolumeDown, 0);
  EXPECT_TRUE(eventually([&] { return log().find("volume 200") != std::string::npos; }));
  ask(w, WM_COMMAND, kCmdVolumeDown, 0);
  EXPECT_NE(log().find("volume 208\nvolume 200\nvolume 192\n"), std::string::npos) << log();

  // The end of a song starts the next; the unreadable third one is skipped at the end.
  EXPECT_EQ(ipc(w, 4000, kIpcJumpToTime), 0);
  EXPECT_EQ(window_text(w), "2. two - Winamp");
  EXPECT_EQ(ipc(w, 0, kIpcWritePlaylist), 1);
  EXPECT_EQ(ipc(w, 2000, kIpcJumpToTime), 0);
  EXPECT_EQ(ipc(w, 0, kIpcIsPlaying), 0);
  // (window_text gives UTF-8: the bytes were read in the ANSI code page)
  EXPECT_EQ(window_text(w).substr(0, 6), "3. caf");
  EXPECT_NE(window_text(w).find(" - Winamp [Stopped]"), std::string::npos);
  EXPECT_NE(log().find("skip " + odd + ": cannot open file\nend of playlist\n"), std::string::npos) << log();

  // Stop, sent: stopped on return; position and length read -1.
  ask(w, WM_COMMAND, kCmdPrevious, 0);
  ask(w, WM_COMMAND, kCmdPlay, 0);
  EXPECT_EQ(ipc(w, 0, kIpcIsPlaying), 1);
  ask(w, WM_COMMAND, kCmdStop, 0);
  EXPECT_EQ(ipc(w, 0, kIpcIsPlaying), 0);
  EXPECT_EQ(ipc(w, 0, kIpcGetOutputTime), -1);
  EXPECT_EQ(ipc(w, 1, kIpcGetOutputTime), -1);
  EXPECT_EQ(window_text(w), "2. two - Winamp [Stopped]");
  EXPECT_EQ(ipc(w, 1000, kIpcJumpToTime), -1);

  // Fade out and stop, sent: the answer comes once the player has stopped.
  PostMessageA(w, WM_USER, 0, kIpcPlay);
  EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == 1; }));
  ask(w, WM_COMMAND, kCmdFadeOutStop, 0);
  EXPECT_EQ(ipc(w, 0, kIpcIsPlaying), 0);
  // ... and posted.
  ask(w, WM_COMMAND, kCmdPlay, 0);
  PostMessageA(w, WM_COMMAND, kCmdFadeOutStop, 0);
  EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == 0; }));

  // Clear, posted: the playlist is empty and the title shows no entry.
  PostMessageA(w, WM_USER, 0, kIpcPlaylistClear);
  EXPECT_TRUE(eventually([&] { return window_text(w) == "Winamp [Stopped]"; }));
  EXPECT_EQ(ipc(w, 0, kIpcWritePlaylist), 0);
  EXPECT_EQ(read_file(dir.file("Winamp.m3u")), "#EXTM3U\r\n");

  // Keys reach the player: C pauses.
  ask(w, WM_COMMAND, kCmdPlay, 0);
  send_path(w, dir.file("two.wav"));
  ask(w, WM_COMMAND, kCmdPlay, 0);
  PostMessageA(w, WM_KEYDOWN, 'C', 1);
  PostMessageA(w, WM_KEYUP, 'C', 0xC0000001);
  EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == 3; }));
  EXPECT_TRUE(eventually([&] { return log().find("key up 0x43") != std::string::npos; }));

  EXPECT_EQ(p.process.close(), 0u);
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A fade stops the song it fades: a song started during the fade plays on. A second fade
// request during a fade answers once the player has stopped, as the first does.
TEST_F(PlayFixture, AFadeStopsOnlyItsOwnSongAndASecondRequestWaitsForTheStop) {
  Player p;
  start(p, "--clock manual --log " + quote(dir.file("log.txt")) + " " + quote(dir.file("one.wav")) + " " +
               quote(dir.file("two.wav")));
  const HWND w = p.window;
  EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == 1; }));
  PostMessageA(w, WM_COMMAND, kCmdFadeOutStop, 0);
  EXPECT_TRUE(eventually([&] { return count_of(log(), "fade out\n") == 1; })) << log();
  ask(w, WM_COMMAND, kCmdNext, 0);  // handled inside the fade
  EXPECT_TRUE(eventually([&] { return log().find("fade given up: another song plays") != std::string::npos; }))
      << log();
  EXPECT_EQ(ipc(w, 0, kIpcIsPlaying), 1);
  EXPECT_EQ(window_text(w), "2. two - Winamp");

  PostMessageA(w, WM_COMMAND, kCmdFadeOutStop, 0);
  EXPECT_TRUE(eventually([&] { return count_of(log(), "fade out\n") == 2; })) << log();
  EXPECT_EQ(ask(w, WM_COMMAND, kCmdFadeOutStop, 0), 0);
  EXPECT_EQ(ipc(w, 0, kIpcIsPlaying), 0) << log();
  EXPECT_EQ(p.process.close(), 0u);
}

// The player's keys work after a click on one of its buttons, which takes the keyboard focus:
// the keys go where the keyboard sends them, to the control with the focus.
TEST_F(PlayFixture, KeysStillWorkAfterAButtonWasClicked) {
  Player p;
  start(p, "--clock manual " + quote(dir.file("one.wav")));
  const HWND w = p.window;
  EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == 1; }));
  const HWND pause = FindWindowExA(w, nullptr, "Button", "Pause");
  ASSERT_NE(pause, nullptr);
  PostMessageA(pause, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(pause, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == 3; }));
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &gui));
  ASSERT_EQ(gui.hwndFocus, pause);
  struct KeyCase {
    int key;
    int state_after;
  };
  for (const KeyCase& c : {KeyCase{'X', 1}, KeyCase{'C', 3}, KeyCase{'C', 1}, KeyCase{'V', 0}}) {
    PostMessageA(gui.hwndFocus, WM_KEYDOWN, c.key, 1);
    PostMessageA(gui.hwndFocus, WM_KEYUP, c.key, 0xC0000001);
    EXPECT_TRUE(eventually([&] { return ipc(w, 0, kIpcIsPlaying) == c.state_after; })) << static_cast<char>(c.key);
  }
}

TEST_F(PlayFixture, SeveralPlayersRunAtOnceWithTheirOwnVersions) {
  Player old_one, new_one;
  start(old_one, "--clock manual --version 5806", "old.txt");
  start(new_one, "--clock manual --version 6399", "new.txt");
  const std::vector<HWND> all = class_windows(kPlayerWindowClass);
  EXPECT_NE(std::find(all.begin(), all.end(), old_one.window), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), new_one.window), all.end());
  EXPECT_EQ(ipc(old_one.window, 0, kIpcGetVersion), 5806);
  EXPECT_EQ(ipc(new_one.window, 0, kIpcGetVersion), 6399);
  // Below 6400 the playlist file is the plain one, one path per line.
  send_path(new_one.window, dir.file("two.wav"));
  EXPECT_EQ(ipc(new_one.window, 0, kIpcWritePlaylist), 0);
  EXPECT_EQ(read_file(dir.file("Winamp.pl")), dir.file("two.wav") + "\r\n");
}

TEST_F(PlayFixture, ScriptDrivesTheManualClock) {
  ASSERT_TRUE(write_file(dir.file("script.txt"),
                         "# play one song, let 1.5 s pass, pause\n"
                         "0 add " + dir.file("one.wav") + "\n0 play\n0 advance 1500\n0 pause\n"));
  Player p;
  start(p, "--clock manual --script " + quote(dir.file("script.txt")));
  EXPECT_TRUE(eventually([&] { return ipc(p.window, 0, kIpcIsPlaying) == 3; }));
  EXPECT_EQ(ipc(p.window, 0, kIpcGetOutputTime), 1500);
}

TEST_F(PlayFixture, RefusesABadScriptWithTheLine) {
  ASSERT_TRUE(write_file(dir.file("bad.txt"), "0 play\n10 dance\n"));
  const ProcessResult r = run_process(quote(exe) + " play --script " + quote(dir.file("bad.txt")), kWaitMs);
  EXPECT_EQ(r.exit_code, 1u);
  EXPECT_NE(r.output.find("line 2: unknown command \"dance\""), std::string::npos) << r.output;
  const ProcessResult usage = run_process(quote(exe) + " play --clock sometimes", kWaitMs);
  EXPECT_EQ(usage.exit_code, 2u);
}

}  // namespace
