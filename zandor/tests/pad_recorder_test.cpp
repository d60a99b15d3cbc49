/*
 * Drives the pad engine through the recorder's states in blocks of music and then judges the
 * outcome from the WAV file on disk, the engine's own queries and the block it hands back. A test
 * that reads a finished recording goes to Recording, runs the music, goes to Ready and runs one
 * more block, because that block closes the file; quit() is the other way to finish it. The later
 * tests build on such a finished recording: it is played through kQuickSlot, or moved to a
 * numbered slot by quick assign.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/wav_file.h"
#include "pad_rig.h"

namespace {

using padtest::ramp;
using padtest::Rig;
using wavtest::wav16;

// Test signal in which neighbouring samples differ, so a lost, repeated or shifted sample shows up
// in a comparison. Sample 0 is -10000, sample 271 is 27 (10027 - 10000), and sample 541 wraps
// round to -9983. The subtraction is done in size_t; the cast to int16_t brings the negative
// values back.
std::vector<int16_t> music(int frames, int channels) {
  std::vector<int16_t> m(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<int16_t>(i * 37 % 20000 - 10000);
  return m;
}

// data_size is what the header claims, while samples is what the file really holds, so a test can
// compare the two. usable stays false if the file can't be opened or read_wav_header returns 0.
struct Recording {
  WavFormat format{};
  uint32_t data_size = 0;
  std::vector<int16_t> samples;
  bool usable = false;
};

Recording read_recording(const std::string& path) {
  Recording r;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return r;
  const uint32_t offset = read_wav_header(f, false, r.format, r.data_size);
  r.usable = offset != 0;
  // The samples are taken from the raw bytes up to the end of the file, not up to data_size, so a
  // header that disagrees with the contents is noticed. The low byte comes first: D2 04 gives
  // 1234.
  const auto bytes = wavtest::read_file(path);
  for (size_t i = offset; r.usable && i + 1 < bytes.size(); i += 2)
    r.samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  std::fclose(f);
  return r;
}

TEST(PadRecorder, InitialStateFollowsTheQuickSampleFile) {
  Rig empty;
  empty.init();
  EXPECT_EQ(empty.engine.recorder_state(), RecorderState::Empty);
  Rig ready;
  wavtest::write_file(ready.file("fxrecord.wav"), wav16(2, 44100, {1, 2}));
  ready.init();
  EXPECT_EQ(ready.engine.recorder_state(), RecorderState::Ready);
}

// The engine mixes into the same buffer it records from, so the order of the two steps matters:
// the file must equal the input even though the output differs from it. The two cases show that
// the header takes its channels and rate from the processing call.
TEST(PadRecorder, RecordsTheIncomingMusicBeforeThePadIsMixedIn) {
  struct Case { int channels; int rate; };
  for (const Case c : {Case{2, 44100}, Case{1, 22050}}) {
    SCOPED_TRACE(c.channels);
    Rig rig;
    // Long enough to sound through all three recorded blocks at either rate.
    rig.put(1, wav16(1, 44100, std::vector<int16_t>(100000, 5000)));
    rig.init();
    rig.engine.trigger_slot(1, false);
    rig.engine.set_recorder_state(RecorderState::Recording);
    const auto in = music(576 * 3, c.channels);
    const auto out = rig.run_music(in, c.channels, c.rate);
    EXPECT_NE(out, in) << "the pad sounded while recording";
    rig.engine.set_recorder_state(RecorderState::Ready);
    rig.run(576, c.channels, c.rate, 99);  // this block closes the file and is not recorded
    const Recording r = read_recording(rig.engine.record_path());
    ASSERT_TRUE(r.usable);
    EXPECT_EQ(r.format.channels, c.channels);
    EXPECT_EQ(r.format.sample_rate, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(r.data_size, in.size() * 2);
    EXPECT_EQ(r.samples, in);
  }
}

// The limit may be overshot, but by less than one block. One second of mono at 22050 Hz is 44100
// bytes and a block is 1152 bytes, so 38 whole blocks (43776) are still below the limit and the
// 39th reaches 44928.
TEST(PadRecorder, StopsGrowingWithinOneBlockOfTheLimit) {
  Rig rig;
  rig.settings.samp_max = 1;
  rig.init();
  rig.engine.set_recorder_state(RecorderState::Recording);
  rig.run(22050 * 3, 1, 22050, 7);
  const uint32_t limit = 22050 * 1 * 1 * 2;
  EXPECT_GE(rig.engine.recorded_bytes(), limit);
  EXPECT_LT(rig.engine.recorded_bytes(), limit + 576 * 2);
  rig.engine.set_recorder_state(RecorderState::Ready);
  // A block of a single frame is enough to finish the file; its header is final only after this.
  rig.run(1, 1, 22050);
  const Recording r = read_recording(rig.engine.record_path());
  ASSERT_TRUE(r.usable);
  EXPECT_EQ(r.data_size, rig.engine.recorded_bytes());
  EXPECT_EQ(r.samples.size() * 2, r.data_size);
}

// Stopping is a request: the file stays open (without its final header) until the next block.
TEST(PadRecorder, TheRecordingIsOpenUntilTheBlockAfterTheStop) {
  Rig rig;
  rig.init();
  EXPECT_FALSE(rig.engine.recording_open());
  rig.engine.set_recorder_state(RecorderState::Recording);
  rig.run(576, 2, 44100, 99);
  EXPECT_TRUE(rig.engine.recording_open());
  rig.engine.set_recorder_state(RecorderState::Ready);
  EXPECT_TRUE(rig.engine.recording_open()) << "no block has finished it yet";
  EXPECT_EQ(read_recording(rig.engine.record_path()).data_size, 0u) << "the header is not written yet";
  rig.run(576);
  EXPECT_FALSE(rig.engine.recording_open());
  // 576 stereo frames of 4 bytes. The block that closed the file added nothing to it.
  EXPECT_EQ(read_recording(rig.engine.record_path()).data_size, 576u * 4);
}

// No block follows the stop here, so quit() itself has to write the final header. The 1000 frames
// arrive as blocks of 576 and 424, and both must be in the file.
TEST(PadRecorder, QuitFinishesAnOpenRecording) {
  Rig rig;
  rig.init();
  rig.engine.set_recorder_state(RecorderState::Recording);
  rig.run(1000, 2, 44100, 3);
  rig.engine.quit();
  const Recording r = read_recording(rig.engine.record_path());
  ASSERT_TRUE(r.usable);
  EXPECT_EQ(r.data_size, 1000u * 4);
}

TEST(PadRecorder, UncreatableFileLeavesTheRecorderReady) {
  Rig rig;
  // Calls init and start directly instead of rig.init(), because the engine needs a folder that
  // does not exist for the creation of the recording to fail.
  rig.engine.init(rig.dir + "missing-folder/", rig.settings, rig.paths);
  rig.engine.start(576);
  rig.engine.set_recorder_state(RecorderState::Recording);
  rig.run(576);
  EXPECT_EQ(rig.engine.recorder_state(), RecorderState::Ready);
}

// The second pass is the real check: the quick sample has played only 576 of its 1152 frames when
// the new recording begins. Hearing 2000 rather than 1000 shows that the engine does not go on
// with the old sound.
TEST(PadRecorder, QuickSamplePlaysAndIsReopenedAfterANewRecording) {
  Rig rig;
  rig.init();
  for (int16_t level : {1000, 2000}) {
    rig.engine.set_recorder_state(RecorderState::Recording);
    rig.run(1152, 2, 44100, level);
    rig.engine.set_recorder_state(RecorderState::Ready);
    rig.run(576);
    rig.engine.set_recorder_state(RecorderState::Playing);
    rig.engine.trigger_slot(kQuickSlot, false);
    EXPECT_EQ(rig.run(576)[0], level);
  }
}

TEST(PadRecorder, QuickSampleIsNotPlayedWhileItIsBeingWritten) {
  Rig rig;
  rig.init();
  rig.engine.set_recorder_state(RecorderState::Recording);
  rig.run(576, 2, 44100, 50);
  rig.engine.trigger_slot(kQuickSlot, false);
  EXPECT_EQ(rig.run(576, 2, 44100, 50), std::vector<int16_t>(1152, 50));
}

TEST(PadRecorder, QuickAssignMovesTheRecordingToTheSlot) {
  Rig rig;
  const std::string fx13 = rig.file("fx13.wav");
  wavtest::write_file(fx13, wav16(1, 44100, std::vector<int16_t>(10, 9)));  // replaced
  rig.init();
  rig.engine.set_recorder_state(RecorderState::Recording);
  rig.run(1152, 2, 44100, 1234);
  rig.engine.set_recorder_state(RecorderState::Ready);
  rig.run(576);
  rig.engine.set_quick_assign(true);
  // True means the call was used for the assignment rather than for playing. The recorder reads
  // Empty at once, but the other results are checked after a block has run.
  EXPECT_TRUE(rig.engine.play_slot(13, false));
  EXPECT_EQ(rig.engine.recorder_state(), RecorderState::Empty);
  EXPECT_EQ(rig.run(576, 2, 44100, 8), std::vector<int16_t>(1152, 8)) << "nothing is played";
  EXPECT_FALSE(rig.engine.quick_assign());
  EXPECT_FALSE(std::filesystem::exists(rig.engine.record_path()));
  EXPECT_EQ(rig.engine.slot_path(13), fx13);
  const Recording r = read_recording(fx13);
  ASSERT_TRUE(r.usable);
  EXPECT_EQ(r.data_size, 1152u * 4);
  // The slot now plays the recording.
  EXPECT_FALSE(rig.engine.play_slot(13, false));
  EXPECT_EQ(rig.run(576)[0], 1234);
}

// The file must not be moved while it is still being written. The request is kept, not dropped, so
// quick_assign() remains true after slot 2 has played.
TEST(PadRecorder, QuickAssignWaitsWhileRecording) {
  Rig rig;
  rig.put(2, wav16(1, 44100, std::vector<int16_t>(1000, 77)));
  rig.init();
  rig.engine.set_recorder_state(RecorderState::Recording);
  rig.run(576);
  rig.engine.set_quick_assign(true);
  rig.engine.trigger_slot(2, false);
  EXPECT_EQ(rig.run(576)[0], 77) << "with the recording open the slot simply plays";
  EXPECT_TRUE(rig.engine.quick_assign());
}

// Only 10 of the 5000 recorded frames have been played when the new recording starts, so the
// silence that follows can't come from the sound reaching its end.
TEST(PadRecorder, StartingARecordingStopsTheQuickSample) {
  Rig rig;
  rig.init();
  rig.engine.set_recorder_state(RecorderState::Recording);
  rig.run(5000, 2, 44100, 300);
  rig.engine.set_recorder_state(RecorderState::Ready);
  rig.run(1);
  rig.engine.trigger_slot(kQuickSlot, false);
  EXPECT_EQ(rig.run(10)[0], 300);
  rig.engine.set_recorder_state(RecorderState::Recording);
  EXPECT_EQ(rig.run(10)[0], 0);
  EXPECT_FALSE(rig.engine.pad_open());
}

}  // namespace

namespace {

TEST(PadRecorder, QuickAssignWithoutARecordingKeepsTheSlotFile) {
  Rig rig;
  const std::string fx04 = rig.file("fx04.wav");
  const auto bytes = wav16(1, 44100, std::vector<int16_t>(100, 42));
  wavtest::write_file(fx04, bytes);
  rig.init();
  ASSERT_EQ(rig.engine.recorder_state(), RecorderState::Empty);
  rig.engine.set_quick_assign(true);
  rig.engine.play_slot(4, false);
  rig.run(576);
  EXPECT_EQ(wavtest::read_file(fx04), bytes);
  // The slot is bound to fx04.wav although rig.paths has no entry for it.
  EXPECT_EQ(rig.engine.slot_path(4), fx04);
  rig.engine.trigger_slot(4, false);
  EXPECT_EQ(rig.run(576)[0], 42);
}

}  // namespace
