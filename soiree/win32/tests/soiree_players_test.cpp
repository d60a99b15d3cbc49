// soiree.exe with what today's players make, under Wine: a player that takes files only as
// WM_COPYDATA, one that does not play what it was given, and an extended UTF-8 playlist.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soiree/win32/resource.h"
#include "soiree/win32/tests/soiree_wine_helpers.h"
#include "common/pcm_wav.h"

using namespace wine_test;
using namespace soiree_driver;

namespace {

// A name in the system code page and in UTF-8; false when the code page cannot hold it.
bool code_page_name(const std::wstring& wide, std::string& ansi, std::string& utf8) {
  BOOL defaulted = FALSE;
  char a[256] = {}, u[256] = {};
  const int na = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, a, sizeof a, nullptr, &defaulted);
  const int nu = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, u, sizeof u, nullptr, nullptr);
  ansi = a;
  utf8 = u;
  return na > 0 && nu > 0 && !defaulted;
}

// Two players of one title: the selection lists each with its program and process, and OK without
// a selection takes the first.
TEST(SoireeWine, SelectingAPlayerTellsTwoPlayersOfOneTitleApart) {
  ScratchDir first_dir, second_dir, dir;
  BackgroundProcess first, second, soiree;
  ASSERT_TRUE(start_player(first, first_dir));
  ASSERT_TRUE(start_player(second, second_dir));
  ASSERT_TRUE(start_soiree(soiree, dir));
  HWND select = wait_box(soiree.id(), "Window titles of found WinAmp applications");
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(window_text(select), "Select WinAmp to control");
  std::vector<std::string> rows;
  ASSERT_TRUE(eventually([&] { return (rows = list_rows(GetDlgItem(select, IDC_SP_LIST))).size() == 2; }));
  EXPECT_NE(rows[0], rows[1]);
  for (const BackgroundProcess* p : {&first, &second}) {
    const std::string process = ", process " + std::to_string(p->id()) + ")";
    const bool listed = (rows[0].find(process) != std::string::npos) != (rows[1].find(process) != std::string::npos);
    EXPECT_TRUE(listed) << rows[0] << " / " << rows[1];
  }
  for (const std::string& row : rows) EXPECT_EQ(row.rfind("Winamp [Stopped]  (Winamp.exe, process ", 0), 0u) << row;
  answer(select, IDOK);
  HWND box = wait_box(soiree.id(), kLoadLastLists);
  ASSERT_NE(box, nullptr);
  answer(box, IDNO);
  HWND main = nullptr;
  ASSERT_TRUE(eventually([&] { return (main = main_window_of(soiree.id())) != nullptr && IsWindowEnabled(main); }));
  exit_soiree(soiree, main);
  first.close(kWaitMs);
  second.close(kWaitMs);
}

// A ".m3u8" list as another player writes it, loaded through the list's Load button: its songs
// in the code page come in (relative, absolute with forward slashes, a non-ASCII name), the one
// the code page cannot hold is named in one message.
TEST(SoireeWine, AnExtendedUtf8ListBringsItsSongsAndNamesThoseTheCodePageCannotHold) {
  std::string inside_ansi, inside_utf8, outside_ansi, outside_utf8;
  ASSERT_TRUE(code_page_name(L"Caf\u00e9", inside_ansi, inside_utf8)) << "code page " << GetACP();
  bool outside = false;
  for (const wchar_t* w : {L"\u65e5\u672c", L"\u0141\u00f3d\u017a", L"\u0416\u0443\u043a"})
    if (!code_page_name(w, outside_ansi, outside_utf8)) {
      outside = true;
      break;
    }
  ASSERT_TRUE(outside) << "code page " << GetACP();
  ScratchDir dir;
  const std::string uno = dir.file("uno.wav"), dos = dir.file("dos.wav"), cafe = dir.file(inside_ansi + ".wav");
  for (const std::string& path : {uno, dos, cafe}) ASSERT_TRUE(write_pcm_wav_file(path, song(12)));
  std::string dos_slashed = dos;
  for (char& c : dos_slashed)
    if (c == '\\') c = '/';
  ASSERT_TRUE(write_file(dir.file("world.m3u8"), "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,Uno\r\nuno.wav\r\n# from the net\r\n"
                                                  "#EXTINF:1,Cafe\r\n" + inside_utf8 + ".wav\r\n" + outside_utf8 +
                                                  ".wav\r\n" + dos_slashed + "\r\n"));
  BackgroundProcess soiree;
  HWND main = start_offline(soiree, dir);
  ASSERT_NE(main, nullptr);
  click(main, IDC_ROW_MAIN + ROW_LOAD);
  ASSERT_TRUE(confirm_file_dialog(soiree.id(), "Open", dir.file("world.m3u8")));
  std::string caption, text;
  ASSERT_TRUE(take_message_box(soiree.id(), caption, text));
  EXPECT_NE(text.find("'" + outside_utf8 + ".wav'"), std::string::npos) << text;
  ASSERT_TRUE(eventually([&] { return list_count(main, IDC_ROW_MAIN) == 3; }));
  EXPECT_EQ(list_line(main, IDC_ROW_MAIN, 0), "uno.wav (00:01)");
  EXPECT_EQ(list_line(main, IDC_ROW_MAIN, 1), inside_utf8 + ".wav (00:01)");
  EXPECT_EQ(list_line(main, IDC_ROW_MAIN, 2), "dos.wav (00:01)");
  EXPECT_EQ(window_text(GetDlgItem(main, IDC_ROW_MAIN + ROW_TITLE)), "world.m3u8");
  exit_soiree(soiree, main);
  EXPECT_EQ(read_file(dir.file("last m&ain")), list_lines({uno, cafe, dos}));
}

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
