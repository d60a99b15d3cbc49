// soiree.exe with players of the later generation and players that fail it, under Wine: a player
// that takes files only as WM_COPYDATA, and one that does not play what it was given.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "soiree/win32/resource.h"
#include "soiree/win32/tests/soiree_wine_helpers.h"
#include "common/pcm_wav.h"

using namespace wine_test;
using namespace soiree_driver;

namespace {

// A player of version 2 that takes files only as WM_COPYDATA (the stand-in's default version is
// 0x2081): the party loop plays every song and moves it to the played list.
TEST(SoireeWine, PartyLoopThroughAPlayerThatTakesOnlyCopiedPathsPlaysEverySong) {
  ScratchDir dir;
  const std::string a = dir.file("uno.wav"), b = dir.file("dos.wav"), c = dir.file("tres.wav");
  for (const std::string& path : {a, b, c}) ASSERT_TRUE(write_pcm_wav_file(path, song(12)));
  ASSERT_TRUE(write_file(dir.file("last m&ain"), list_lines({a, b, c})));
  write_reg("MainPos", -1);
  BackgroundProcess player, soiree;
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(start_with_last_lists(player, soiree, dir, main, 3, "--copydata-only"));
  click(main, IDC_PARTY_MAIN);
  ASSERT_TRUE(eventually([&] {
    return list_count(main, IDC_ROW_MAIN) == 0 && list_count(main, IDC_ROW_PLAYED) == 3 &&
           window_text(GetDlgItem(main, IDC_PARTY_MAIN)) == "&1 loop main";
  })) << read_file(dir.file("log.txt"));
  const std::string log = read_file(dir.file("log.txt"));
  size_t at = 0;
  for (const std::string& path : {a, b, c}) {
    at = log.find("clear\nadd " + path + "\nplay 1 " + path + "\n", at);
    EXPECT_NE(at, std::string::npos) << path << "\n" << log;
  }
  EXPECT_EQ(list_line(main, IDC_ROW_PLAYED, 0), "tres.wav (00:01)");
  exit_soiree(soiree, main);
  EXPECT_EQ(read_file(dir.file("last play&ed")), list_lines({c, b, a}));
  player.close(kWaitMs);
}

// A player that takes the songs but does not play them: the loop stops after the first with a
// message naming it, and both lists stay as they were.
TEST(SoireeWine, APlayerThatDoesNotPlayStopsTheLoopAndTheListStays) {
  ScratchDir dir;
  const std::string a = dir.file("first.wav"), b = dir.file("second.wav");
  for (const std::string& path : {a, b}) ASSERT_TRUE(write_pcm_wav_file(path, song(12)));
  ASSERT_TRUE(write_file(dir.file("last m&ain"), list_lines({a, b})));
  write_reg("MainPos", -1);
  BackgroundProcess player, soiree;
  HWND main = nullptr;
  ASSERT_NO_FATAL_FAILURE(start_with_last_lists(player, soiree, dir, main, 2, "--refuse-play"));
  click(main, IDC_PARTY_MAIN);
  std::string caption, text;
  ASSERT_TRUE(take_message_box(soiree.id(), caption, text)) << read_file(dir.file("log.txt"));
  EXPECT_EQ(caption, "Soiree");
  EXPECT_EQ(text, "'" + a + "'\r\rWinAmp did not start playing this song. Playing stopped; the song stays in its list.");
  EXPECT_TRUE(eventually([&] { return window_text(GetDlgItem(main, IDC_PARTY_MAIN)) == "&1 loop main"; }));
  EXPECT_EQ(list_count(main, IDC_ROW_MAIN), 2);
  EXPECT_EQ(list_count(main, IDC_ROW_PLAYED), 0);
  const std::string log = read_file(dir.file("log.txt"));
  EXPECT_NE(log.find("add " + a + "\nrefused to play"), std::string::npos) << log;
  EXPECT_EQ(log.find("add " + b), std::string::npos) << log;
  exit_soiree(soiree, main);
  EXPECT_EQ(read_file(dir.file("last m&ain")), list_lines({a, b}));
  EXPECT_EQ(read_file(dir.file("last play&ed")), "");
  player.close(kWaitMs);
}

}  // namespace
