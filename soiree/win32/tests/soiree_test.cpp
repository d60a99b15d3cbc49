// soiree.exe started for real under Wine: the last used lists, the party loop through the
// stand-in player, Stop, exit with the lists and registry values written; and without a player.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

#include "common/pcm_wav.h"
#include "player_api/player_messages.h"
#include "soiree/win32/resource.h"
#include "soiree/win32/tests/soiree_driver.h"
#include "soiree/win32/tests/soiree_session.h"
#include "soiree/win32/tests/soiree_wine_helpers.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;
using namespace soiree_driver;

namespace {

// Follows one session from the missing player to the exit: the title carries the notice, the party
// loop gives up with a message, and the three list files are still written although nothing was
// loaded or played.
TEST(SoireeWine, WithoutAPlayerTellsSoAndStillSavesItsListsAtExit) {
  ScratchDir dir;
  BackgroundProcess soiree;
  HWND main = start_offline(soiree, dir);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(eventually([&] { return window_text(main) == "Soiree - Start WinAmp to be able to play music! - "; }))
      << window_text(main);
  // The party loop finds no player: the message again, then the button reads "loop".
  click(main, IDC_PARTY_MAIN);
  // wait_box matches part of a control's text, so this fragment finds the box whatever else the
  // message says.
  HWND box = wait_box(soiree.id(), "No WinAmp found.");
  ASSERT_NE(box, nullptr);
  answer(box, IDOK);
  EXPECT_TRUE(eventually([&] { return window_text(GetDlgItem(main, IDC_PARTY_MAIN)) == "&1 loop main"; }));
  exit_soiree(soiree, main);
  // Existence is checked apart from the content, so an exit that writes no file at all fails here
  // under that file's name.
  for (const char* f : {"last m&ain", "last suppo&rt", "last play&ed"}) {
    EXPECT_TRUE(file_exists(dir.file(f))) << f;
    EXPECT_EQ(read_file(dir.file(f)), "");
  }
  EXPECT_EQ(read_reg("MainPos", 7), -1);
}

// The main window, the alarm and the scheduler.
TEST(SoireeWine, LayoutOfTheWindowsFits) {
  ScratchDir dir;
  BackgroundProcess soiree;
  HWND main = start_offline(soiree, dir);
  ASSERT_NE(main, nullptr);
  // Comparing with an empty vector, rather than testing for emptiness, makes a failure print the
  // faults that were found.
  EXPECT_EQ(foreign_layout_faults(main), std::vector<std::string>{});
  PostMessageA(main, WM_COMMAND, ID_ALARM, 0);
  HWND alarm = wait_box(soiree.id(), "Click on Done to start alarm ->");
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(foreign_layout_faults(alarm), std::vector<std::string>{});
  click(alarm, IDC_AL_DONE);
  PostMessageA(main, WM_COMMAND, ID_SCHEDULER, 0);
  HWND scheduler = wait_box(soiree.id(), "* No File Loaded *");
  ASSERT_NE(scheduler, nullptr);
  EXPECT_EQ(foreign_layout_faults(scheduler), std::vector<std::string>{});
  click(scheduler, IDCANCEL);
  // Closing the scheduler only raises this question. The window goes after Yes, so the test waits
  // for that before it starts the exit, which asks a question of its own. The word "scheduler"
  // keeps the two apart, because wait_box accepts a partial match.
  HWND box = wait_box(soiree.id(), "Are you sure you want to exit scheduler?");
  ASSERT_NE(box, nullptr);
  answer(box, IDYES);
  EXPECT_TRUE(eventually([&] { return !IsWindow(scheduler); }));
  exit_soiree(soiree, main);
}

// The loop works from the top of the main list and puts each finished song at the top of the
// played list. With alpha and beta in main, alpha plays first and the played list ends as beta,
// alpha. The support list, holding gamma, must come through untouched.
TEST(SoireeWine, PlaysTheMainListThroughThePartyLoopAndKeepsTheLists) {
  ScratchDir dir;
  const std::string a = dir.file("alpha.wav"), b = dir.file("beta.wav"), c = dir.file("gamma.wav");
  // song(12) is 12 tenths of a second, 9600 samples at 8000 Hz; the lists show its 1.2 s as 00:01.
  ASSERT_TRUE(write_pcm_wav_file(a, song(12)));
  ASSERT_TRUE(write_pcm_wav_file(b, song(12)));
  ASSERT_TRUE(write_pcm_wav_file(c, song(12)));
  ASSERT_TRUE(write_file(dir.file("last m&ain"), list_lines({a, b})));
  ASSERT_TRUE(write_file(dir.file("last suppo&rt"), list_lines({c})));
  // The positions must be in the registry before soiree.exe starts. Row 1 being selected
  // afterwards shows that the value was read, and alpha in row 0 still plays first, so the
  // selection does not decide where the party loop begins.
  write_reg("MainPos", 1);
  write_reg("SupportPos", -1);

  BackgroundProcess player, soiree;
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(start_with_last_lists(player, soiree, dir, main, 2));
  EXPECT_TRUE(eventually([&] { return list_selection(main, IDC_ROW_MAIN) == 1; }));
  EXPECT_EQ(list_count(main, IDC_ROW_SUPPORT), 1);
  EXPECT_EQ(list_line(main, IDC_ROW_MAIN, 0), "alpha.wav (00:01)");
  EXPECT_EQ(window_text(GetDlgItem(main, IDC_ROW_MAIN + ROW_TITLE)), "last m&ain");
  // "Soiree - " is nine characters long; what follows it is left open.
  EXPECT_EQ(window_text(main).substr(0, 9), "Soiree - ");

  click(main, IDC_PARTY_MAIN);
  // The counts and the idle caption must hold in the same look, so that the checks below read a
  // loop that has ended and not one that is still finishing its last song.
  ASSERT_TRUE(eventually([&] {
    return list_count(main, IDC_ROW_MAIN) == 0 && list_count(main, IDC_ROW_PLAYED) == 2 &&
           window_text(GetDlgItem(main, IDC_PARTY_MAIN)) == "&1 loop main";
  })) << read_file(dir.file("log.txt"));
  EXPECT_EQ(list_line(main, IDC_ROW_PLAYED, 0), "beta.wav (00:01)");
  EXPECT_EQ(list_line(main, IDC_ROW_PLAYED, 1), "alpha.wav (00:01)");
  const std::string log = read_file(dir.file("log.txt"));
  const size_t play_a = log.find("play 1 " + a), play_b = log.find("play 1 " + b);
  // These must be fatal: substr further down throws when its start is npos.
  ASSERT_NE(play_a, std::string::npos) << log;
  ASSERT_NE(play_b, std::string::npos) << log;
  EXPECT_LT(play_a, play_b);
  EXPECT_NE(log.find("clear\nadd " + a + "\n"), std::string::npos) << log;
  // Each song played to its end before the next started: no stop between them.
  EXPECT_EQ(log.substr(play_a, play_b - play_a).find("stop"), std::string::npos) << log;
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, IDC_NEXT)));

  // The search for "stop" begins at the second song's play entry, so only a stop logged after that
  // point counts. The loop has already ended here, and Stop must reach the player all the same.
  click(main, IDC_STOP);
  EXPECT_TRUE(eventually([&] { return read_file(dir.file("log.txt")).find("stop", play_b) != std::string::npos; }));

  exit_soiree(soiree, main);
  EXPECT_EQ(read_file(dir.file("last m&ain")), "");
  EXPECT_EQ(read_file(dir.file("last suppo&rt")), list_lines({c}));
  EXPECT_EQ(read_file(dir.file("last play&ed")), list_lines({b, a}));
  // The 7 is a value that none of these checks expects. A saved -1 does not mean an empty list:
  // the played list holds two songs and still gives -1, while the support list went in with -1 and
  // comes out with 0.
  EXPECT_EQ(read_reg("MainPos", 7), -1);
  EXPECT_EQ(read_reg("SupportPos", 7), 0);
  EXPECT_EQ(read_reg("PlayedPos", 7), -1);
  player.close(kWaitMs);
}

TEST(SoireeWine, AlarmAndSchedulerWindowsOpenAndClose) {
  ScratchDir dir;
  BackgroundProcess soiree;
  HWND main = start_offline(soiree, dir);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(eventually([&] { return window_text(GetDlgItem(main, IDC_ALARM_FIELD)) == "Alarm off"; }));

  // Arm the alarm (main list, HOME) at 03:33:33 and close with Done: the field shows it.
  PostMessageA(main, WM_COMMAND, ID_ALARM, 0);
  HWND alarm = wait_box(soiree.id(), "Click on Done to start alarm ->");
  ASSERT_NE(alarm, nullptr);
  SetDlgItemTextA(alarm, IDC_HOUR, "3");
  SetDlgItemTextA(alarm, IDC_MIN, "33");
  SetDlgItemTextA(alarm, IDC_SEC, "33");
  click(alarm, IDC_AL_ON);
  // On and Off swap their enabled state once the time is accepted; waiting for it keeps Done from
  // being clicked before the alarm is armed.
  EXPECT_TRUE(eventually([&] { return IsWindowEnabled(GetDlgItem(alarm, IDC_AL_OFF)) && !IsWindowEnabled(GetDlgItem(alarm, IDC_AL_ON)); }));
  click(alarm, IDC_AL_DONE);
  EXPECT_TRUE(eventually([&] { return window_text(GetDlgItem(main, IDC_ALARM_FIELD)) == "HM: 03:33:33"; }))
      << window_text(GetDlgItem(main, IDC_ALARM_FIELD));
  // A refused hour keeps the dialog open with the range message; Off then disarms.
  PostMessageA(main, WM_COMMAND, ID_ALARM, 0);
  ASSERT_TRUE(eventually([&] { return (alarm = find_box(soiree.id(), "Click on Done to start alarm ->")) != nullptr; }));
  // The alarm is still armed from the first visit, and On was seen disabled in that state, so Off
  // comes first. Hour 24 is the first value past the range.
  click(alarm, IDC_AL_OFF);
  SetDlgItemTextA(alarm, IDC_HOUR, "24");
  click(alarm, IDC_AL_ON);
  HWND box = wait_box(soiree.id(), "Please enter an integer between 0 and 23.");
  ASSERT_NE(box, nullptr);
  answer(box, IDOK);
  click(alarm, IDC_AL_DONE);
  EXPECT_TRUE(eventually([&] { return window_text(GetDlgItem(main, IDC_ALARM_FIELD)) == "Alarm off"; }));

  // The scheduler opens with no file and closes after its question.
  PostMessageA(main, WM_COMMAND, ID_SCHEDULER, 0);
  HWND scheduler = wait_box(soiree.id(), "* No File Loaded *");
  ASSERT_NE(scheduler, nullptr);
  EXPECT_EQ(window_text(scheduler), "Scheduler");
  // Start works with no file loaded. Each click waits for its button to be enabled by the one
  // before.
  click(scheduler, IDC_SCH_START);
  EXPECT_TRUE(eventually([&] { return IsWindowEnabled(GetDlgItem(scheduler, IDC_SCH_END)) != FALSE; }));
  click(scheduler, IDC_SCH_END);
  EXPECT_TRUE(eventually([&] { return IsWindowEnabled(GetDlgItem(scheduler, IDC_SCH_START)) != FALSE; }));
  click(scheduler, IDCANCEL);
  box = wait_box(soiree.id(), "Are you sure you want to exit scheduler?");
  ASSERT_NE(box, nullptr);
  answer(box, IDYES);
  EXPECT_TRUE(eventually([&] { return !IsWindow(scheduler); }));
  exit_soiree(soiree, main);
}

TEST(SoireeWine, ListLoopByKeysWithNextWrapsToTheFirstSongAndMovesNothing) {
  ScratchDir dir;
  const std::string a = dir.file("one.wav"), b = dir.file("two.wav");
  // 600 tenths make a 60 s song, long enough that the second and third plays come from Next and
  // not from a song reaching its end.
  ASSERT_TRUE(write_pcm_wav_file(a, song(600)));
  ASSERT_TRUE(write_pcm_wav_file(b, song(600)));
  ASSERT_TRUE(write_file(dir.file("last m&ain"), list_lines({a, b})));
  write_reg("MainPos", 0);
  BackgroundProcess player, soiree;
  HWND main = nullptr;
  // A first-generation player (version 0x16AF), which takes the paths byte by byte.
  ASSERT_NO_FATAL_FAILURE(start_with_last_lists(player, soiree, dir, main, 2, "--version 5807"));
  // Counts the play entries in a fresh copy of the log. A search for the path would not do,
  // because one.wav plays twice and its first entry would already satisfy the wait for the third
  // play.
  auto plays = [&] {
    const std::string log = read_file(dir.file("log.txt"));
    int n = 0;
    for (size_t at = log.find("play 1 "); at != std::string::npos; at = log.find("play 1 ", at + 1)) ++n;
    return n;
  };
  // Keys of the key table: F7 list loop on the main list, F4 Next, F2 stop everything.
  HWND list = GetDlgItem(main, IDC_ROW_MAIN + ROW_LIST);
  // The keys are posted, not sent: accelerators are translated from messages the program takes off
  // its queue, and a sent message bypasses that. In the key-up value, the low bit is a repeat
  // count of 1 and the top two bits mark a key that was down and is now released.
  auto key = [&](WPARAM vk) {
    PostMessageA(list, WM_KEYDOWN, vk, 1);
    PostMessageA(list, WM_KEYUP, vk, 0xC0000001);
  };
  key(VK_F7);
  ASSERT_TRUE(eventually([&] { return plays() == 1 && IsWindowEnabled(GetDlgItem(main, IDC_NEXT)); }));
  key(VK_F4);
  ASSERT_TRUE(eventually([&] { return plays() == 2; }));
  // Next from the last row is the wrap: the third play must be one.wav again.
  click(main, IDC_NEXT);
  ASSERT_TRUE(eventually([&] { return plays() == 3; }));
  key(VK_F2);
  EXPECT_TRUE(eventually([&] { return window_text(GetDlgItem(main, IDC_LOOP)) == "L&oop list"; }));
  const std::string log = read_file(dir.file("log.txt"));
  // Each search starts at the previous hit, which proves the order one, two, one. A miss yields
  // npos, and searching from there misses too, so the later checks fail as well.
  const size_t p1 = log.find("play 1 " + a), p2 = log.find("play 1 " + b, p1), p3 = log.find("play 1 " + a, p2);
  EXPECT_NE(p1, std::string::npos) << log;
  EXPECT_NE(p2, std::string::npos) << log;
  EXPECT_NE(p3, std::string::npos) << log;
  EXPECT_EQ(list_count(main, IDC_ROW_MAIN), 2);
  EXPECT_EQ(list_count(main, IDC_ROW_PLAYED), 0);
  exit_soiree(soiree, main);
  player.close(kWaitMs);
}

TEST(SoireeWine, ScheduledSongPlaysAtItsTimeAndTheUntimedOneFollows) {
  ScratchDir dir;
  const std::string a = dir.file("timed.wav"), b = dir.file("after.wav");
  ASSERT_TRUE(write_pcm_wav_file(a, song(40)));
  ASSERT_TRUE(write_pcm_wav_file(b, song(40)));
  BackgroundProcess player;
  ASSERT_TRUE(start_player(player, dir));
  BackgroundProcess soiree;
  HWND main = start_with_player(soiree, dir, IDNO);
  ASSERT_NE(main, nullptr);
  PostMessageA(main, WM_COMMAND, ID_SCHEDULER, 0);
  HWND scheduler = wait_box(soiree.id(), "* No File Loaded *");
  ASSERT_NE(scheduler, nullptr);

  // The timed song is due 40 s from now (it starts 6 s earlier): time enough to load the list even
  // when the program runs emulated.
  SYSTEMTIME now;
  // The sum is done in FILETIME units of 100 ns, so 40 s is 400,000,000 and carries over minutes
  // and midnight: 23:59:30 becomes 00:00:10. No time zone conversion takes place, so the result
  // stays local time.
  GetLocalTime(&now);
  FILETIME ft;
  SystemTimeToFileTime(&now, &ft);
  ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
  t.QuadPart += 40ull * 10000000ull;
  ft = {t.LowPart, t.HighPart};
  SYSTEMTIME due;
  FileTimeToSystemTime(&ft, &due);
  char hhmmss[16];
  // Every part is padded to two digits, so 9:05:07 gives 090507.
  wsprintfA(hhmmss, "%02d%02d%02d", due.wHour, due.wMinute, due.wSecond);
  // Each song takes two lines, its path and then its time; the empty second line after after.wav
  // leaves it untimed.
  ASSERT_TRUE(write_file(dir.file("party.psc"), a + "\r\n" + hhmmss + "\r\n" + b + "\r\n\r\n"));
  click(scheduler, IDC_SCH_LOAD);
  ASSERT_TRUE(confirm_file_dialog(soiree.id(), "Open", dir.file("party.psc")));
  // Start must wait for the file name, since it can also be clicked with no list loaded and would
  // then have nothing to play.
  ASSERT_TRUE(eventually([&] { return window_text(GetDlgItem(scheduler, IDC_SCH_FILE)) == "party.psc"; }));
  click(scheduler, IDC_SCH_START);

  // Even a good run waits here for most of 40 s: timed.wav starts about 34 s after the time was
  // taken, and after.wav follows its 4 s.
  ASSERT_TRUE(eventually([&] { return read_file(dir.file("log.txt")).find("play 1 " + b) != std::string::npos; }))
      << read_file(dir.file("log.txt"));
  const std::string log = read_file(dir.file("log.txt"));
  // A missing entry for timed.wav fails too, because npos is larger than any position.
  EXPECT_LT(log.find("play 1 " + a), log.find("play 1 " + b));
  EXPECT_TRUE(eventually([&] { return window_text(main).find("Playing schedule: after.wav") != std::string::npos; }))
      << window_text(main);
  click(scheduler, IDCANCEL);
  HWND box = wait_box(soiree.id(), "Are you sure you want to exit scheduler?");
  ASSERT_NE(box, nullptr);
  answer(box, IDYES);
  EXPECT_TRUE(eventually([&] { return !IsWindow(scheduler); }));
  EXPECT_TRUE(eventually([&] { return IsWindowEnabled(GetDlgItem(main, IDC_STOP)) != FALSE; }));
  exit_soiree(soiree, main);
  player.close(kWaitMs);
}

}  // namespace
