// The message table, as another process's messages reach the model.
#include "standin/player_ipc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "player_api/player_messages.h"
#include "standin/tests/player_fixture.h"

namespace {

// Each test gets a fresh fixture, and so a stopped model with an empty playlist. The program path
// lies in the temporary folder because the playlist file is written next to it.
struct Ipc : ::testing::Test, PlayerFixture {
  std::string program = ::testing::TempDir() + "standin_ipc_test_Winamp.exe";
  intptr_t ask(intptr_t w, intptr_t l) { return answer_user_request(model, w, l, program); }
  void send_path(const std::string& path) {
    // The signed cast makes bytes from 0x80 up arrive as negative values, 0xE9 as -23 for example;
    // the model keeps just the low eight bits, so the path survives.
    for (unsigned char c : path) ask(static_cast<signed char>(c), kIpcPlaylistAppendByte);
    ask(0, kIpcPlaylistAppendByte);
  }
  std::string read(const std::string& path) {
    // Binary mode keeps CR LF intact for the exact comparison with the model's text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(Ipc, VersionIsSettableOnBothSidesOfTheThresholds) {
  for (int v : {5806, 5807, 6399, 6400, kDefaultPlayerVersion}) {
    model.set_version(v);
    EXPECT_EQ(ask(0, kIpcGetVersion), v);
  }
}

TEST_F(Ipc, SoireesSequencePlaysTheFile) {
  // Filling the list first gives the clear something to remove; the count of 1 below proves that
  // it did.
  add_all();
  ask(0, kIpcPlaylistClear);
  send_path("C:\\m\\two.wav");
  ask(0, kIpcPlay);
  EXPECT_EQ(ask(0, kIpcIsPlaying), 1);
  EXPECT_EQ(model.entry_count(), 1u);
  // The song lasts 20500 ms and no entry follows it, so the transport stops and the status becomes
  // 0.
  clock.advance(59999);  // longer than the song: it ended
  EXPECT_EQ(ask(0, kIpcIsPlaying), 0);
  ask(0, kIpcPlay);
  clock.advance(12345);
  EXPECT_EQ(ask(0, kIpcGetOutputTime), 12345);
  // Mode 1 answers the length in whole seconds, 20500 ms giving 20; mode 2 is not known and gets
  // -1.
  EXPECT_EQ(ask(1, kIpcGetOutputTime), 20);
  EXPECT_EQ(ask(2, kIpcGetOutputTime), -1);
}

TEST_F(Ipc, CommandsAndStatusAnswers) {
  add_all();
  ask(0, kIpcPlay);
  struct Step {
    int command;
    // Each status depends on the state the previous row left, so the order matters. The last row
    // moves on while playing and therefore keeps playing, at entry 1.
    intptr_t status;
  } steps[] = {{kCmdPauseToggle, 3}, {kCmdPauseToggle, 1}, {kCmdStop, 0}, {kCmdPlay, 1},
               {kCmdFadeOutStop, 0}, {kCmdPlay, 1},       {kCmdNext, 1}};
  for (const Step& s : steps) {
    EXPECT_TRUE(run_player_command(model, s.command));
    EXPECT_EQ(ask(0, kIpcIsPlaying), s.status) << s.command;
  }
  EXPECT_EQ(model.current_entry(), 1);
  EXPECT_TRUE(run_player_command(model, kCmdVolumeUp));
  EXPECT_EQ(model.volume(), kDefaultVolume + kVolumeStep);
  EXPECT_TRUE(run_player_command(model, kCmdVolumeDown));
  EXPECT_TRUE(run_player_command(model, kCmdVolumeDown));
  // One step up and two down from 200: 208, 200, 192.
  EXPECT_EQ(model.volume(), kDefaultVolume - kVolumeStep);
  EXPECT_FALSE(run_player_command(model, 40001));
}

TEST_F(Ipc, JumpAnswersAndPosition) {
  add_all();
  // Nothing plays yet, so the jump is refused. After play the clock stands still, which makes the
  // position exactly 7000.
  EXPECT_EQ(ask(7000, kIpcJumpToTime), -1);
  ask(0, kIpcPlay);
  EXPECT_EQ(ask(7000, kIpcJumpToTime), 0);
  EXPECT_EQ(ask(0, kIpcGetOutputTime), 7000);
}

TEST_F(Ipc, WritePlaylistWritesBesideTheProgramAndAnswersTheEntry) {
  add_all();
  // While stopped, next only moves the current entry, here from 0 to 2, the index the request
  // answers below.
  model.next();
  model.next();
  for (int v : {6399, 6400}) {
    model.set_version(v);
    EXPECT_EQ(ask(0, kIpcWritePlaylist), 2);
    // Asked for after the version is set, because the extension depends on it: pl for 6399, m3u
    // for 6400.
    const std::string file = model.playlist_file_path(program);
    const std::string text = read(file);
    EXPECT_EQ(text, model.playlist_file_text()) << v;
    // Compares two truth values: the extended header must be present at 6400 and absent at 6399.
    EXPECT_EQ(text.rfind("#EXTM3U\r\n", 0) == 0, v >= 6400);
    std::remove(file.c_str());
  }
}

TEST_F(Ipc, UnknownRequestsChangeNothing) {
  add_all();
  for (intptr_t l : {1, 99, 103, 107, 121, -1}) EXPECT_EQ(ask(5, l), 0) << l;
  EXPECT_EQ(model.state(), PlayState::stopped);
  EXPECT_EQ(model.entry_count(), 3u);
}

TEST_F(Ipc, PlayerKeys) {
  add_all();
  struct Case {
    int key;
    PlayState state;
    int entry;
  } cases[] = {{'X', PlayState::playing, 0}, {'C', PlayState::paused, 0}, {'C', PlayState::playing, 0},
               {'B', PlayState::playing, 1}, {'Z', PlayState::playing, 0}, {'V', PlayState::stopped, 0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(run_player_key(model, c.key));
    EXPECT_EQ(model.state(), c.state) << c.key;
    EXPECT_EQ(model.current_entry(), c.entry) << c.key;
  }
  // The last key stopped the transport, so this starts entry 0 at position 0. With the clock
  // still, the two arrow keys alone move the position, to 5000 and back to 0.
  model.play();
  EXPECT_TRUE(run_player_key(model, 0x27));  // right: five seconds on
  EXPECT_EQ(model.position_ms(), 5000);
  EXPECT_TRUE(run_player_key(model, 0x25));
  EXPECT_EQ(model.position_ms(), 0);
  EXPECT_FALSE(run_player_key(model, 'Q'));
}

}  // namespace
