/*
 * Drives a player model through playback, playlist and file calls and checks the title, position,
 * state and serial numbers it then reports. Time moves when a test calls clock.advance(), so
 * positions compare exactly without waiting. The tests also look at songs.opened, the paths opened
 * in order, and at events, the messages given out. Steps inside a test build on one another, so
 * moving one changes what later expectations mean.
 */
#include "standin/player_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "standin/tests/player_fixture.h"

namespace {

// GoogleTest builds a new Model for each TEST_F, so the fixture's members start afresh and no test
// depends on another.
struct Model : ::testing::Test, PlayerFixture {};

TEST_F(Model, TitleFollowsEntryStateAndStyle) {
  EXPECT_EQ(model.title(), "Winamp [Stopped]");
  add_all();
  EXPECT_EQ(model.title(), "1. one - Winamp [Stopped]");
  model.play();
  EXPECT_EQ(model.title(), "1. one - Winamp");
  model.toggle_pause();
  EXPECT_EQ(model.title(), "1. one - Winamp [Paused]");
  // Called while paused, next() starts the second song playing, so [Paused] goes.
  model.next();
  EXPECT_EQ(model.title(), "2. two - Winamp");
  model.next();
  EXPECT_EQ(model.title(), "3. three.song - Winamp");  // only the last extension goes
  model.set_title_style(TitleStyle::full_path);
  EXPECT_EQ(model.title(), "3. D:\\x\\three.song.wav - Winamp");
  model.stop();
  EXPECT_EQ(model.title(), "3. D:\\x\\three.song.wav - Winamp [Stopped]");
}

TEST_F(Model, PositionAndLengthFollowTheClockAndAreMinusOneWhenStopped) {
  add_all();
  EXPECT_EQ(model.position_ms(), -1);
  EXPECT_EQ(model.length_s(), -1);
  EXPECT_EQ(model.state(), PlayState::stopped);
  model.play();
  EXPECT_EQ(model.position_ms(), 0);
  clock.advance(2500);
  EXPECT_EQ(model.position_ms(), 2500);
  EXPECT_EQ(model.length_s(), 10);
  model.toggle_pause();
  // Time spent paused must not count: the position stays at 2500, and 100 ms after resuming it is
  // 2600, not 6600.
  clock.advance(4000);
  EXPECT_EQ(model.position_ms(), 2500);
  EXPECT_EQ(model.state(), PlayState::paused);
  model.toggle_pause();
  clock.advance(100);
  EXPECT_EQ(model.position_ms(), 2600);
  model.stop();
  EXPECT_EQ(model.position_ms(), -1);
  EXPECT_EQ(model.length_s(), -1);
  model.toggle_pause();  // pause does nothing while stopped
  EXPECT_EQ(model.state(), PlayState::stopped);
}

TEST_F(Model, SongsHandOverAtTheirEndAndThePlaylistEndStops) {
  add_all();
  model.play();
  // The surplus has to carry over both song ends: 31500 - 10000 - 20500 leaves 1000 ms in the
  // third song.
  clock.advance(10000 + 20500 + 1000);  // past the first two songs in one step
  EXPECT_EQ(model.current_entry(), 2);
  EXPECT_EQ(model.position_ms(), 1000);
  EXPECT_EQ(model.length_s(), 3);
  // Brings the third song to its full 3000 ms. The end of the list stops playback but keeps the
  // last entry selected.
  clock.advance(2000);
  EXPECT_EQ(model.state(), PlayState::stopped);
  EXPECT_EQ(model.current_entry(), 2);
  EXPECT_EQ(model.title(), "3. three.song - Winamp [Stopped]");
  EXPECT_EQ(songs.opened, (std::vector<std::string>{"C:\\m\\one.wav", "C:\\m\\two.wav", "D:\\x\\three.song.wav"}));
}

TEST_F(Model, JumpsWithinTheSongPastItsEndAndNotWhenStopped) {
  add_all();
  EXPECT_EQ(model.jump_to(5000), -1);
  model.play();
  clock.advance(1000);
  struct Case {
    int64_t to, expected;
  } cases[] = {{5000, 5000}, {0, 0}, {-300, 0}, {9999, 9999}};
  // The clock stands still here, so each position is the clamped target: -300 becomes 0, while
  // 9999 is still inside the 10000 ms song.
  for (const Case& c : cases) {
    EXPECT_EQ(model.jump_to(c.to), 0);
    EXPECT_EQ(model.position_ms(), c.expected) << c.to;
  }
  model.toggle_pause();
  model.jump_to(4000);
  EXPECT_EQ(model.position_ms(), 4000);
  EXPECT_EQ(model.state(), PlayState::paused);
  model.jump_to(10000);  // the end: the next song starts
  EXPECT_EQ(model.current_entry(), 1);
  EXPECT_EQ(model.position_ms(), 0);
}

TEST_F(Model, UnreadableSongsAreSkippedWithAMessage) {
  model.add_path("C:\\m\\missing.wav");
  model.add_path("C:\\m\\two.wav");
  model.add_path("C:\\m\\gone.wav");
  model.play();
  EXPECT_EQ(model.current_entry(), 1);
  EXPECT_EQ(model.state(), PlayState::playing);
  ASSERT_GE(events.size(), 2u);
  EXPECT_NE(std::find(events.begin(), events.end(), "skip C:\\m\\missing.wav: cannot open file"), events.end());
  // Ends two.wav. The one entry left cannot be opened, so skipping it runs off the list and
  // playback stops.
  clock.advance(20500);
  EXPECT_EQ(model.state(), PlayState::stopped);
  EXPECT_NE(std::find(events.begin(), events.end(), "skip C:\\m\\gone.wav: cannot open file"), events.end());
}

TEST_F(Model, PathBytesArriveOneByOneSignExtended) {
  const std::string path = "C:\\M\xfcsik\\\xe9t\xe9.wav";
  // The casts make bytes from 0x80 up negative: 0xfc arrives as -4, whose low eight bits are 0xfc
  // again.
  for (unsigned char c : path) model.append_path_byte(static_cast<intptr_t>(static_cast<signed char>(c)));
  EXPECT_EQ(model.entry_count(), 0u);  // not before the 0 ends it
  model.append_path_byte(0);
  ASSERT_EQ(model.entry_count(), 1u);
  EXPECT_EQ(model.entry_path(0), path);
  model.append_path_byte(0);  // an empty path adds nothing
  EXPECT_EQ(model.entry_count(), 1u);
  model.append_path_byte('A' + 0x100);  // only the low eight bits count
  model.clear_playlist();                // bytes gathered so far survive a clear
  model.append_path_byte('B');
  model.append_path_byte(0);
  ASSERT_EQ(model.entry_count(), 1u);
  EXPECT_EQ(model.entry_path(0), "AB");
}

TEST_F(Model, OverlongPathIsRefusedWhole) {
  for (size_t i = 0; i < kMaxPlaylistPathBytes + 10; ++i) model.append_path_byte('a');
  model.append_path_byte(0);
  EXPECT_EQ(model.entry_count(), 0u);
  // The refusal covers one path: its closing 0 also clears the way for the next, which must not
  // inherit any of the refused bytes.
  model.append_path_byte('b');
  model.append_path_byte(0);
  ASSERT_EQ(model.entry_count(), 1u);
  EXPECT_EQ(model.entry_path(0), "b");
}

// A path as WM_COPYDATA carries it: up to its NUL (or the end of the data), refused whole when
// overlong; a player of that form alone ignores the bytes one by one.
TEST_F(Model, CopiedPathsAndAPlayerThatTakesOnlyThem) {
  // The 17 bytes are 12 of path, the NUL and four to be dropped. The next call passes exactly 12,
  // so there the size ends the path.
  model.add_copied_path("C:\\m\\one.wav\0junk", 17);
  model.add_copied_path("C:\\m\\two.wav", 12);
  const std::string overlong(kMaxPlaylistPathBytes + 1, 'a');
  model.add_copied_path(overlong.data(), overlong.size());
  model.add_copied_path("", 0);
  ASSERT_EQ(model.entry_count(), 2u);
  EXPECT_EQ(model.entry_path(0), "C:\\m\\one.wav");
  EXPECT_EQ(model.entry_path(1), "C:\\m\\two.wav");
  EXPECT_NE(std::find(events.begin(), events.end(), "refused a path longer than 4096 bytes"), events.end());
  model.set_takes_path_bytes(false);
  for (char c : std::string("C:\\m\\one.wav")) model.append_path_byte(c);
  model.append_path_byte(0);
  EXPECT_EQ(model.entry_count(), 2u);
}

TEST_F(Model, APlayerThatRefusesToPlayStaysStopped) {
  add_all();
  model.set_refuses_play(true);
  model.play();
  EXPECT_EQ(model.state(), PlayState::stopped);
  EXPECT_EQ(events.back(), "refused to play");
  model.set_refuses_play(false);
  model.play();
  EXPECT_EQ(model.state(), PlayState::playing);
}

TEST_F(Model, ClearStopsAndEmpties) {
  add_all();
  model.play();
  // Moves off entry 0 first, so that finding 0 after the clear shows a real change.
  model.next();
  model.clear_playlist();
  EXPECT_EQ(model.entry_count(), 0u);
  EXPECT_EQ(model.state(), PlayState::stopped);
  EXPECT_EQ(model.current_entry(), 0);
  model.play();  // nothing to play
  EXPECT_EQ(model.state(), PlayState::stopped);
}

TEST_F(Model, NextAndPreviousWhileStoppedOnlySelect) {
  add_all();
  model.next();
  EXPECT_EQ(model.current_entry(), 1);
  EXPECT_EQ(model.state(), PlayState::stopped);
  model.next();
  model.next();  // stays at the last
  EXPECT_EQ(model.current_entry(), 2);
  // Goes from entry 2 back to 1, still stopped; play() then begins at the selected entry, not at
  // the top.
  model.previous();
  model.play();
  EXPECT_EQ(model.current_entry(), 1);
  EXPECT_EQ(songs.opened.back(), "C:\\m\\two.wav");
}

TEST_F(Model, VolumeStepsStayInRange) {
  EXPECT_EQ(model.volume(), kDefaultVolume);
  model.volume_up();
  EXPECT_EQ(model.volume(), kDefaultVolume + kVolumeStep);
  // The steps beyond either end must leave the volume at the limit, without overshooting or
  // wrapping.
  for (int i = 0; i < 100; ++i) model.volume_up();
  EXPECT_EQ(model.volume(), kMaxVolume);
  for (int i = 0; i < 100; ++i) model.volume_down();
  EXPECT_EQ(model.volume(), 0);
}

TEST_F(Model, TransportSnapshotCountsSongsAndSeeks) {
  add_all();
  model.play();
  const TransportSnapshot a = model.transport();
  model.jump_to(300);
  const TransportSnapshot b = model.transport();
  EXPECT_EQ(b.song_serial, a.song_serial);
  EXPECT_GT(b.seek_serial, a.seek_serial);
  // Snapshot b predates this advance yet still gives the right position, because it pairs a
  // position with the clock time it belongs to: 300 + 200 = 500.
  clock.advance(200);
  EXPECT_EQ(transport_position_ms(b, clock.now_ms()), 500);
  model.next();
  EXPECT_GT(model.transport().song_serial, b.song_serial);
  EXPECT_EQ(model.transport().entry, 1);
}

// A fade remembers the request that started its song: play, next and previous count, a song
// ending into the next does not.
TEST_F(Model, TransportSnapshotCountsRequestsThatStartSongs) {
  add_all();
  uint64_t last = model.transport().request_serial;
  // Remembers the serial it has just seen, so each expectation covers only the calls made since
  // the previous one.
  const auto requested = [&] {
    const uint64_t now = model.transport().request_serial;
    const bool changed = now != last;
    last = now;
    return changed;
  };
  model.play();
  EXPECT_TRUE(requested());
  model.next();
  EXPECT_TRUE(requested());
  model.previous();
  EXPECT_TRUE(requested());
  model.jump_to(500);
  model.toggle_pause();
  model.toggle_pause();
  EXPECT_FALSE(requested());
  // The jump left the position at 500, so the second song is now 500 ms in. AudioEngine::follow
  // relies on the unchanged request serial to tell such a natural end from a request.
  clock.advance(10000);  // one ends, two starts by itself
  EXPECT_EQ(model.transport().entry, 1);
  EXPECT_FALSE(requested());
}

struct PlaylistCase {
  int version;
  const char* extension;
  const char* text;
};

TEST_F(Model, PlaylistFileFormsChangeAtVersion6400) {
  add_all();
  model.add_path("C:\\m\\missing.wav");
  // Neighbouring versions pin the switch to exactly 6400. The newer form writes whole seconds, so
  // 20500 ms becomes 20, and -1 stands for a song that cannot be opened.
  const PlaylistCase cases[] = {
      {6399, "pl", "C:\\m\\one.wav\r\nC:\\m\\two.wav\r\nD:\\x\\three.song.wav\r\nC:\\m\\missing.wav\r\n"},
      {6400, "m3u",
       "#EXTM3U\r\n#EXTINF:10,one\r\nC:\\m\\one.wav\r\n#EXTINF:20,two\r\nC:\\m\\two.wav\r\n"
       "#EXTINF:3,three.song\r\nD:\\x\\three.song.wav\r\n#EXTINF:-1,missing\r\nC:\\m\\missing.wav\r\n"},
  };
  for (const PlaylistCase& c : cases) {
    model.set_version(c.version);
    EXPECT_EQ(model.playlist_extension(), c.extension);
    EXPECT_EQ(model.playlist_file_text(), c.text) << c.version;
    EXPECT_EQ(model.playlist_file_path("C:\\Pro.gram\\Winamp.exe"), std::string("C:\\Pro.gram\\Winamp.") + c.extension);
  }
  // Relies on version 6400 left set by the loop's last pass. The dot in the folder name must not
  // be taken for the start of an extension.
  EXPECT_EQ(model.playlist_file_path("C:\\Pro.gram\\Winamp"), "C:\\Pro.gram\\Winamp.m3u");
}

TEST_F(Model, PlaylistFileIsWrittenAndAFailureIsReported) {
  model.add_path("C:\\m\\one.wav");
  model.set_version(5000);
  const std::string path = ::testing::TempDir() + "standin_playlist_test.pl";
  ASSERT_TRUE(model.write_playlist_file(path));
  // Binary mode keeps each CR LF pair; text mode on Windows would reduce it to a newline and fail
  // the comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "C:\\m\\one.wav\r\n");
  std::remove(path.c_str());
  EXPECT_FALSE(model.write_playlist_file(::testing::TempDir() + "no/such/folder/x.pl"));
  // Searching backwards from index 0 can match only at the start, so this is a prefix test that
  // leaves the rest of the message open.
  EXPECT_EQ(events.back().rfind("cannot write the playlist file", 0), 0u);
}

TEST_F(Model, ZeroLengthSongsDoNotLoop) {
  // Each song ends the moment it starts, so play() must pass through both and stop at the last
  // entry.
  songs.lengths = {{"a", 0}, {"b", 0}};
  model.add_path("a");
  model.add_path("b");
  model.play();
  EXPECT_EQ(model.state(), PlayState::stopped);
  EXPECT_EQ(model.current_entry(), 1);
}

}  // namespace
