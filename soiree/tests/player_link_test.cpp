#include "soiree/player_link.h"

#include <gtest/gtest.h>

#include "soiree/tests/fakes.h"

using namespace soiree_test;

namespace {

struct LinkFixture : ::testing::Test {
  FakePlayers players;
  FakeLinkUi ui;
  CPlayerLink link{players, ui};
};

TEST_F(LinkFixture, NoPlayerShowsTheMessageEveryTime) {
  EXPECT_EQ(link.Connect(), 0u);
  EXPECT_EQ(link.Connect(), 0u);
  EXPECT_EQ(ui.no_player_count, 2);
  EXPECT_FALSE(link.PlayFile("C:\\a.mp3"));
  EXPECT_EQ(ui.no_player_count, 3);
  EXPECT_STREQ(kNoPlayerText, "No WinAmp found. Working offline. Start WinAmp to be able to play music!");
  // Operations on no window read 0.
  EXPECT_FALSE(link.IsAlive());
  EXPECT_FALSE(link.IsPlaying());
}

// Counts searches through a transport that records find_window calls.
struct CountingPlayers : FakePlayers {
  int finds = 0;
  WindowHandle find_window(const char* cls) override {
    ++finds;
    return FakePlayers::find_window(cls);
  }
};

TEST(PlayerLinkSearch, OldPlayerIsSearchedForOnEveryConnect) {
  for (int version : {5806, 5807}) {
    CountingPlayers ps;
    FakeLinkUi ui;
    ps.add(0x10, version);
    CPlayerLink l(ps, ui);
    l.Connect();
    l.Connect();
    l.Connect();
    EXPECT_EQ(ps.finds, version < 5807 ? 3 : 1) << version;
  }
}

TEST_F(LinkFixture, TwoPlayersAskWhichOneAndCancelKeepsThePrevious) {
  players.others = {0x5};
  players.add(0x10, kPlayer2x, "Song A - Winamp");
  players.add(0x20, kPlayer2x, "Song B - Winamp");
  players.players[1].cls = "  Winamp v1.x  ";  // blanks around the class name are trimmed
  ui.choice = 0;
  EXPECT_EQ(link.Connect(), 0x10u);
  ASSERT_EQ(ui.offered.size(), 1u);
  EXPECT_EQ(ui.offered[0], (std::vector<std::string>{"Song A - Winamp  (winamp.exe, process 16)",
                                                     "Song B - Winamp  (winamp.exe, process 32)"}));
  EXPECT_EQ(link.candidates(), (std::vector<WindowHandle>{0x10, 0x20}));

  FakePlayers ps2;
  FakeLinkUi ui2;
  ps2.add(0x10, 5806, "A");
  ps2.add(0x20, 5806, "B");
  CPlayerLink l2(ps2, ui2);
  ui2.choice = 1;
  EXPECT_EQ(l2.Connect(), 0x20u);
  ui2.choice = -1;  // Cancel: the remembered window stays
  EXPECT_EQ(l2.Connect(), 0x20u);
  FakePlayers ps3;
  FakeLinkUi ui3;
  ps3.add(0x10);
  ps3.add(0x20);
  CPlayerLink l3(ps3, ui3);
  ui3.choice = -1;
  EXPECT_EQ(l3.Connect(), 0u);  // Cancel with none remembered: not connected
}

// Two players of one title (two copies of one player, both stopped) are told apart by program
// and process; a title the program does not tell comes with the process alone.
TEST_F(LinkFixture, TwoPlayersOfOneTitleAreToldApart) {
  players.add(0x10, kPlayer2x, "Winamp [Stopped]").process_id = 1200;
  players.add(0x20, kPlayer2x, "Winamp [Stopped]").process_id = 1300;
  players.players[1].program = "";
  link.Connect();
  ASSERT_EQ(ui.offered.size(), 1u);
  EXPECT_EQ(ui.offered[0], (std::vector<std::string>{"Winamp [Stopped]  (winamp.exe, process 1200)",
                                                     "Winamp [Stopped]  (process 1300)"}));
}

TEST_F(LinkFixture, PlayFileToA1xPlayerSendsClearPathBytesEndAndPostsPlay) {
  players.add(0x10, kPlayer1x);
  ASSERT_TRUE(link.Connect());
  players.log.clear();
  ASSERT_TRUE(link.PlayFile("C:\\\xe9"));
  const std::vector<Message> expect = {
      {0x10, kWmUser, 0, 0, false},                  // version (Connect)
      {0x10, kWmUser, 0, 0, false},                  // version: which form the path takes
      {0x10, kWmUser, 0, 101, true},                 // clear, posted
      {0x10, kWmUser, 'C', 100, false},
      {0x10, kWmUser, ':', 100, false},
      {0x10, kWmUser, '\\', 100, false},
      {0x10, kWmUser, static_cast<uintptr_t>(static_cast<intptr_t>(-23)), 100, false},  // 0xE9 sign-extended
      {0x10, kWmUser, 0, 100, false},                // end of path
      {0x10, kWmUser, 0, 102, true},                 // play, posted
  };
  EXPECT_EQ(players.log, expect);
  players.pump();
  EXPECT_EQ(players.players[0].started, std::vector<std::string>{"C:\\\xe9"});
}

// From version 0x2000 on the path goes as one WM_COPYDATA (dwData 100, the path and its NUL); the
// clear is sent before it, since a posted one would be handled after the path and empty the
// list again. A player that takes only this form plays the file.
TEST_F(LinkFixture, PlayFileToA2xPlayerCopiesThePathInOneMessage) {
  for (int version : {kPlayer2x, 0x2081, 0x5666}) {
    SCOPED_TRACE(version);
    FakePlayers ps;
    FakeLinkUi u;
    ps.add(0x10, version).takes_path_bytes = false;
    CPlayerLink l(ps, u);
    ASSERT_TRUE(l.PlayFile("C:\\\xe9.mp3"));
    const std::vector<Message> expect = {
        {0x10, kWmUser, 0, 0, false},    // version: which form the path takes
        {0x10, kWmUser, 0, 101, false},  // clear, sent
        {0x10, kWmCopyData, 100, 0, false, std::string("C:\\\xe9.mp3\0", 9)},
        {0x10, kWmUser, 0, 102, true},   // play, posted
    };
    EXPECT_EQ(ps.log, expect);
    ps.pump();
    EXPECT_EQ(ps.players[0].started, std::vector<std::string>{"C:\\\xe9.mp3"});
  }
  // The byte form does not reach such a player: a 1.x-style handing over plays nothing.
  FakePlayers ps;
  FakeLinkUi u;
  ps.add(0x10, kPlayer1x).takes_path_bytes = false;
  CPlayerLink l(ps, u);
  ASSERT_TRUE(l.PlayFile("C:\\a.mp3"));
  ps.pump();
  EXPECT_TRUE(ps.players[0].started.empty());
}

TEST_F(LinkFixture, OperationsAndTheirMessages) {
  players.add(0x10);
  ASSERT_TRUE(link.Connect());
  struct Case {
    void (CPlayerLink::*op)();
    Message message;
  } cases[] = {
      {&CPlayerLink::Stop, {0x10, kWmCommand, 40047, 0, false}},
      {&CPlayerLink::FadeOut, {0x10, kWmCommand, 40147, 0, true}},
      {&CPlayerLink::FadeOutWait, {0x10, kWmCommand, 40147, 0, false}},
      {&CPlayerLink::Pause, {0x10, kWmCommand, 40046, 0, true}},
      {&CPlayerLink::VolumeUp, {0x10, kWmCommand, 40058, 0, true}},
      {&CPlayerLink::VolumeDown, {0x10, kWmCommand, 40059, 0, true}},
  };
  for (const Case& c : cases) {
    players.log.clear();
    (link.*c.op)();
    ASSERT_EQ(players.log.size(), 1u);
    EXPECT_EQ(players.log[0], c.message);
  }
  auto& p = players.players[0];
  p.state = 1;
  p.position_ms = 59999;
  p.song_ms = 187000;
  EXPECT_EQ(link.GetPosition(), 59);
  EXPECT_EQ(link.GetLength(), 187);
  EXPECT_TRUE(link.IsPlaying());
  p.state = 3;
  EXPECT_TRUE(link.IsPlaying());
  p.state = 2;
  EXPECT_FALSE(link.IsPlaying());
  p.state = 0;
  EXPECT_EQ(link.GetPosition(), 0);  // -1 ms reads as 0 s
  EXPECT_EQ(link.GetVersion(), kPlayer1x);
}

TEST_F(LinkFixture, APlayerThatQuitIsFoundAgain) {
  players.add(0x10);
  ASSERT_EQ(link.Connect(), 0x10u);
  players.players.clear();
  EXPECT_FALSE(link.IsAlive());
  players.add(0x30);
  EXPECT_EQ(link.Connect(), 0x30u);
}

}  // namespace

namespace {

// A player whose thread hangs: no message waits on it without a bound, and after the first that
// times out it counts as no player (its messages read 0 at once) until it answers again.
TEST_F(LinkFixture, AHungPlayerCountsAsNoPlayerUntilItAnswersAgain) {
  players.add(0x10);
  ASSERT_EQ(link.Connect(), 0x10u);
  players.hung = {0x10};
  link.Stop();
  EXPECT_FALSE(link.IsPlaying());
  EXPECT_FALSE(link.IsAlive());
  link.SetFile("C:\\a long path of many bytes.mp3");
  link.FadeOutWait();
  EXPECT_EQ(players.blocked_sends, 0);
  EXPECT_EQ(players.timed_out, 1);
  // Connect asks it once more, then reports no player.
  EXPECT_FALSE(link.PlayFile("C:\\a.mp3"));
  EXPECT_EQ(ui.no_player_count, 1);
  EXPECT_LE(players.timed_out, 2);
  EXPECT_EQ(players.blocked_sends, 0);
  // It answers again: the next Connect takes it.
  players.hung.clear();
  EXPECT_EQ(link.Connect(), 0x10u);
  EXPECT_TRUE(link.IsAlive());
  EXPECT_TRUE(link.PlayFile("C:\\a.mp3"));
  players.pump();
  EXPECT_EQ(players.players[0].started, std::vector<std::string>{"C:\\a.mp3"});
}

}  // namespace
