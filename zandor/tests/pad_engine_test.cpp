/*
 * Plays small generated WAV files through a PadEngine and compares the output sample by sample
 * with values computed here. Most sounds are ramps, whose samples tell which stored frame was
 * heard, or constants, which tell which file was heard. Files, paths and settings go into the Rig
 * before init(), which hands them to the engine; later changes go through the engine's own
 * setters. A trigger is heard in the blocks run after it, so each case triggers first and then
 * inspects what run() returns.
 */
#include "zandor/pad_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

#include "pad_rig.h"
#include "zandor/pad_readouts.h"

namespace {

using padtest::channel;
using padtest::ramp;
using padtest::Rig;
using wavtest::wav16;

// Truncates to whole frames: about 30.0 ms at 44100 Hz gives 1323. The callers assert the number
// they rely on, so a change of the delay curve shows up there and not as a puzzling sample
// mismatch.
int delay_frames(int position, int rate) {
  return static_cast<int>(delay_milliseconds(position) * rate * 0.001);
}

// The expected left channel for a mono ramp played from stored frame `first` for `count` frames
// in `direction` (+1 / -1), then silence up to `total`.
std::vector<int16_t> ramp_run(int first, int count, int direction, int total) {
  // The + 1 comes from the ramp, where frame k holds k + 1. With first 499 and direction -1 the
  // run reads 500, 499, and so on down to 1, then zeros.
  std::vector<int16_t> out(total, 0);
  for (int i = 0; i < count && i < total; ++i) out[i] = static_cast<int16_t>(first + direction * i + 1);
  return out;
}

TEST(PadPlay, StartPointAndDirection) {
  struct Case {
    const char* name;
    int start;
    int reverse;
    bool from_beginning;
    int first, count, direction;
  };
  // Start is in tenths of a percent, so 500 is frame 500 of 1000. Backwards from there begins one
  // frame earlier, at 499, so the two directions split the sound without sharing a frame. From the
  // beginning, a reversed sound starts at its last frame, 999.
  const Case cases[] = {
      {"start 50% forwards", 500, 0, false, 500, 500, +1},
      {"start 50% reverse", 500, 1, false, 499, 500, -1},
      {"from beginning ignores start", 500, 0, true, 0, 1000, +1},
      {"from beginning reverse", 700, 1, true, 999, 1000, -1},
      {"start 0", 0, 0, false, 0, 1000, +1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.put(1, wav16(1, 44100, ramp(1000)));
    rig.settings.start = c.start;
    rig.settings.reverse = c.reverse;
    rig.init();
    rig.engine.trigger_slot(1, c.from_beginning);
    const auto out = rig.run(2000);
    EXPECT_EQ(channel(out, 2, 0), ramp_run(c.first, c.count, c.direction, 2000));
    EXPECT_EQ(channel(out, 2, 1), channel(out, 2, 0));
    EXPECT_TRUE(rig.engine.paused()) << "a one-shot sound pauses itself at its end";
  }
}

// The first run of 576 frames outlasts the 300-frame sound, which therefore ends and pauses
// itself. Toggling then lifts the pause but must not replay anything; the new trigger starts again
// at frame 0.
TEST(PadPlay, UnpausingAFinishedOneShotStaysSilentUntilTheNextTrigger) {
  Rig rig;
  rig.put(1, wav16(1, 44100, ramp(300)));
  rig.init();
  rig.engine.trigger_slot(1, false);
  rig.run(576);
  rig.engine.toggle_pause();
  EXPECT_EQ(rig.run(576), std::vector<int16_t>(1152, 0));
  rig.engine.trigger_slot(1, false);
  EXPECT_EQ(channel(rig.run(576), 2, 0), ramp_run(0, 300, 1, 576));
}

TEST(PadPlay, PauseKeepsThePosition) {
  Rig rig;
  // Blocks of 100 frames put both toggles on block boundaries. Two blocks play frames 0 to 199,
  // three paused blocks are silent and don't advance the position, and the sound resumes with
  // frame 200, sample 201.
  rig.block = 100;
  rig.put(1, wav16(1, 44100, ramp(1000)));
  rig.init();
  rig.engine.trigger_slot(1, false);
  rig.run(200);
  rig.engine.toggle_pause();
  EXPECT_EQ(rig.run(300), std::vector<int16_t>(600, 0));
  rig.engine.toggle_pause();
  EXPECT_EQ(channel(rig.run(100), 2, 0), ramp_run(200, 100, 1, 100));
}

TEST(PadPlay, MultipleWithLongDelayAndFalloff) {
  // A 0.5 s sound at 22050 Hz repeated every 999.9 ms with each sounding at half the level.
  Rig rig;
  // 11025 frames at 22050 Hz last half a second. The stream below runs at the same rate, so stored
  // frames and output frames correspond one to one.
  rig.put(1, wav16(1, 22050, std::vector<int16_t>(11025, 16000)));
  rig.settings.multiple = 1;
  rig.settings.delay = 15000;
  rig.settings.falloff = 50;
  rig.init();
  const int D = delay_frames(15000, 22050);
  ASSERT_EQ(D, 22048);
  rig.engine.trigger_slot(1, false);
  const auto left = channel(rig.run(5 * D + 100, 2, 22050), 2, 0);
  const int levels[] = {16000, 8000, 4000, 2000, 1000};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // The probes stay 600 frames away from each edge because the level is set once per block of
    // 576 frames, so a block that contains an edge may carry the neighbouring level.
    EXPECT_EQ(left[k * D + 600], levels[k]);
    EXPECT_EQ(left[k * D + 11024 - 600], levels[k]);
    EXPECT_EQ(left[k * D + 11025 + 600], 0) << "silence between soundings";
    if (k > 0) {
      EXPECT_EQ(left[k * D - 1], 0);
    }
  }
}

// The sound has 5000 frames but a repeat is due after 1323, so each sounding is cut there and
// restarts at frame 0: output 1322 is 1323 and output 1323 is 1 again. Falloff keeps its default
// of 100, so the samples stay unscaled.
TEST(PadPlay, MultipleWithDelayShorterThanTheSoundCutsEachRepeat) {
  Rig rig;
  rig.block = 1;  // frame-exact timing
  rig.put(1, wav16(1, 44100, ramp(5000)));
  rig.settings.multiple = 1;
  rig.settings.delay = kDelayMin;
  rig.init();
  const int D = delay_frames(kDelayMin, 44100);
  ASSERT_EQ(D, 1323);
  rig.engine.trigger_slot(1, false);
  const auto left = channel(rig.run(4 * D), 2, 0);
  for (int i = 0; i < 4 * D; ++i) ASSERT_EQ(left[i], i % D + 1) << i;
}

// One forward and backward round takes 2 * D - 1 = 2645 frames. The forward pass plays frames 500
// to 1822, and the way back begins at 1821, so the turning frame sounds once. The start frame
// sounds twice, at the end of the way back and at the beginning of the next pass.
TEST(PadPlay, PingpongWithShortDelayTurnsAtTheDelayPoint) {
  Rig rig;
  rig.block = 1;
  rig.put(1, wav16(1, 44100, ramp(5000)));
  rig.settings.multiple = 1;
  rig.settings.pingpong = 1;
  rig.settings.delay = kDelayMin;
  rig.settings.falloff = 50;
  rig.settings.start = 100;  // frame 500
  rig.init();
  const int D = delay_frames(kDelayMin, 44100);
  const int S = 500;
  rig.engine.trigger_slot(1, false);
  const auto left = channel(rig.run(3 * D - 1), 2, 0);
  std::vector<int16_t> expected;
  for (int k = 0; k < D; ++k) expected.push_back(static_cast<int16_t>(S + k + 1));            // forwards
  for (int k = S + D - 2; k >= S; --k) expected.push_back(static_cast<int16_t>(k + 1));       // back to S
  // The level falls when the pass turns, and the gain of a block is the one at its end: the last
  // backward frame already sounds at half level.
  expected.back() = static_cast<int16_t>(expected.back() / 2);
  // Frame 500 holds 501, so the new pass opens with 501 / 2 = 250, the same value as the last
  // backward sample.
  while (static_cast<int>(expected.size()) < 3 * D - 1) {
    const int k = static_cast<int>(expected.size()) - (2 * D - 1);
    expected.push_back(static_cast<int16_t>((S + k + 1) / 2));  // forwards again at half level
  }
  ASSERT_EQ(left.size(), expected.size());
  for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], expected[i]) << i;
}

// The forward pass reaches the end of the sound at frame 400, before the turn at 1323 is due. What
// follows is silence up to the delay and then another forward pass, although ping-pong is on.
TEST(PadPlay, PingpongWithDelayLongerThanTheRestHasNoBackwardPass) {
  Rig rig;
  rig.block = 1;
  rig.put(1, wav16(1, 44100, ramp(400)));
  rig.settings.multiple = 1;
  rig.settings.pingpong = 1;
  rig.settings.delay = kDelayMin;  // 1323 frames, longer than the sound
  rig.init();
  const int D = delay_frames(kDelayMin, 44100);
  rig.engine.trigger_slot(1, false);
  const auto left = channel(rig.run(2 * D + 400), 2, 0);
  for (int i = 0; i < 2 * D + 400; ++i) {
    const int t = i % D;
    ASSERT_EQ(left[i], t < 400 ? t + 1 : 0) << i;
  }
}

// After 300 frames the next one forwards would be 300. Reversing steps back to the frame just
// heard, so 299 sounds again and the run goes down to 0, leaving 100 of the 400 frames silent. The
// way forwards is symmetrical: after 999 down to 700, frame 700 is repeated.
TEST(PadPlay, ReverseToggledMidSoundContinuesFromTheSamePlace) {
  Rig rig;
  rig.block = 100;
  rig.put(1, wav16(1, 44100, ramp(1000)));
  rig.init();
  rig.engine.trigger_slot(1, false);
  auto first = channel(rig.run(300), 2, 0);
  EXPECT_EQ(first, ramp_run(0, 300, 1, 300));
  rig.engine.set(PadParam::reverse, 1);
  auto back = channel(rig.run(400), 2, 0);
  EXPECT_EQ(back, ramp_run(299, 300, -1, 400));
  // And forwards again from there.
  Rig again;
  again.block = 100;
  again.put(1, wav16(1, 44100, ramp(1000)));
  again.settings.reverse = 1;
  again.init();
  again.engine.trigger_slot(1, true);  // stored 999 downwards
  again.run(300);                       // 999 .. 700
  again.engine.set(PadParam::reverse, 0);
  EXPECT_EQ(channel(again.run(100), 2, 0), ramp_run(700, 100, 1, 100));
}

TEST(PadRates, HalfRateMonoSoundInFullRateStereoStream) {
  // An odd block size splits an interpolated pair between two calls, and a size of 1 splits all of
  // them, so the engine must carry the half step and the previous frame over from call to call.
  for (int block : {576, 575, 1}) {
    SCOPED_TRACE(block);
    Rig rig;
    rig.block = block;
    rig.put(1, wav16(1, 22050, ramp(1000)));
    rig.init();
    rig.engine.trigger_slot(1, false);
    const auto out = rig.run(2000);
    const auto left = channel(out, 2, 0);
    EXPECT_EQ(channel(out, 2, 1), left);
    // Each source frame lasts two output frames; the first of a pair is interpolated.
    for (int k = 0; k < 1000; ++k) {
      // The interpolated frame is the mean of the previous stored frame and the current one, with
      // silence before the first: the output begins 0, 1, 1, 2, 2, 3.
      ASSERT_EQ(left[2 * k], (k + (k + 1)) / 2) << k;
      ASSERT_EQ(left[2 * k + 1], k + 1) << k;
    }
  }
}

// Output frame i is stored frame 2 * i, which holds 2 * i + 1. The 2000 stored frames are used up
// after 1000 output frames.
TEST(PadRates, FullRateSoundInHalfRateStreamTakesEveryOtherFrame) {
  Rig rig;
  rig.put(1, wav16(1, 44100, ramp(2000)));
  rig.init();
  rig.engine.trigger_slot(1, false);
  const auto left = channel(rig.run(1200, 2, 22050), 2, 0);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(left[i], 2 * i + 1) << i;
  for (int i = 1000; i < 1200; ++i) ASSERT_EQ(left[i], 0) << i;
}

// At 48000 Hz neither sound rate is converted: each output frame takes the next stored frame, so
// both sounds give the same samples and last 1000 output frames.
TEST(PadRates, OtherStreamRatesPlayUnconverted) {
  for (uint32_t sound_rate : {22050u, 44100u}) {
    SCOPED_TRACE(sound_rate);
    Rig rig;
    rig.put(1, wav16(1, sound_rate, ramp(1000)));
    rig.init();
    rig.engine.trigger_slot(1, false);
    EXPECT_EQ(channel(rig.run(1200, 2, 48000), 2, 0), ramp_run(0, 1000, 1, 1200));
  }
}

// Gains are fixed point with 16384 as unity. At mix 50 the music is scaled by 8192, and -1001
// gives -500.5, cut to -500. In a mono stream the pad adds half the sum of its channels: 100 +
// (1000 + 3000) / 2 = 2100. The high clamp case adds 32000 and 1000.
TEST(PadMix, MusicGainAndPadLevel) {
  struct Case {
    const char* name;
    int channels;
    int mix_volume;
    int volume;
    bool pad;
    int16_t music;
    int16_t expected;  // first output sample
  };
  // Stereo sound: left 1000, right 3000.
  const Case cases[] = {
      {"mix 100 passes the music", 2, 100, 100, false, 12345, 12345},
      {"mix 0 mutes the music", 2, 0, 100, false, 12345, 0},
      {"mix 50 halves it", 2, 50, 100, false, -1001, -500},
      {"mono stream mix 0", 1, 0, 100, false, 12345, 0},
      {"pad over music, stereo", 2, 100, 100, true, 500, 1500},
      {"pad at half volume", 2, 100, 50, true, 0, 500},
      {"mono stream sums the pad channels", 1, 100, 100, true, 100, 2100},
      {"clamped high", 2, 100, 100, true, 32000, 32767},
  };
  std::vector<int16_t> stereo_sound;
  for (int k = 0; k < 1000; ++k) {
    stereo_sound.push_back(1000);
    stereo_sound.push_back(3000);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.put(1, wav16(2, 44100, stereo_sound));
    rig.settings.mix_volume = c.mix_volume;
    rig.settings.volume = c.volume;
    rig.init();
    if (c.pad) rig.engine.trigger_slot(1, false);
    const auto out = rig.run(576, c.channels, 44100, c.music);
    EXPECT_EQ(out[0], c.expected);
    // The right channel is compared only where no music is added, so that the pad's level alone
    // decides the sample.
    if (c.channels == 2 && c.pad && c.music == 0) {
      EXPECT_EQ(out[1], 3000 * c.volume / 100);
    }
  }
}

TEST(PadMix, NegativeClampAndTruncationTowardZero) {
  Rig rig;
  rig.put(1, wav16(1, 44100, std::vector<int16_t>(100, -30000)));
  rig.settings.mix_volume = 99;
  rig.init();
  // The sound lasts 100 frames. At frame 0 music and pad add up to about -59700 and hit the lower
  // limit; at frame 150 the pad is over and the music gain is seen alone.
  rig.engine.trigger_slot(1, false);
  const auto out = rig.run(200, 2, 44100, -30000);
  EXPECT_EQ(out[0], -32768);
  EXPECT_EQ(out[2 * 150], -29699);  // -30000 * 16220 / 16384 = -29699.7, truncated toward zero
}

// What today's tools write: the extensible form of plain PCM, and a tag editor's odd-sized LIST
// chunk with its pad byte before the data.
TEST(PadFiles, ExtensibleFormAndOddListChunkPlay) {
  wavtest::FmtFields extensible;
  extensible.tag = 0xFFFE;
  extensible.channels = 1;
  wavtest::FmtFields plain;
  plain.channels = 1;
  const std::vector<uint8_t> sound = wavtest::pcm16_bytes(ramp(1000));
  // These are 17 bytes: the list type, a sub-chunk header of 8 bytes and 5 bytes of text. A reader
  // that steps by the stated size without the pad byte looks for the next chunk one byte too
  // early.
  const std::vector<uint8_t> info = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 't', 'o', 'o', 'l', 0};
  const std::vector<uint8_t> files[] = {
      wavtest::WavBuilder().fmt(extensible).data(sound).bytes(),
      wavtest::WavBuilder().padded_chunk("LIST", info).fmt(plain).data(sound).bytes(),
  };
  for (const auto& bytes : files) {
    Rig rig;
    rig.put(1, bytes);
    rig.init();
    rig.engine.trigger_slot(1, true);
    EXPECT_EQ(channel(rig.run(2000), 2, 0), ramp_run(0, 1000, +1, 2000));
  }
}

// The tone replaces the music instead of being mixed with it: the first sample is 0, not 777. It
// fills the block in which opening failed, and from the next block on the music passes unchanged.
TEST(PadFiles, UnusableFileGivesOneBlockOfErrorTone) {
  Rig rig;
  rig.put(1, {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
  rig.init();
  rig.engine.trigger_slot(1, false);
  const auto tone = rig.run(576, 2, 44100, 777);
  for (int i = 0; i < 576; ++i) {
    const auto v = static_cast<int16_t>(std::sin(static_cast<double>(i) / 44100 * 6283.185307) * 32767);
    ASSERT_EQ(tone[2 * i], v) << i;
    ASSERT_EQ(tone[2 * i + 1], v) << i;
  }
  EXPECT_FALSE(rig.engine.pad_open());
  EXPECT_EQ(rig.run(576, 2, 44100, 777), std::vector<int16_t>(1152, 777)) << "only one block";
  rig.engine.trigger_slot(1, false);
  EXPECT_EQ(rig.run(1, 1, 22050, 5)[0], 0) << "the next trigger tries again (sin 0 = 0)";
  EXPECT_EQ(rig.run(2, 1, 22050, 5)[1], 5);
}

// Slot 1 names a file that doesn't exist and slot 2 has no path. Neither raises the error tone,
// which is kept for files that exist but can't be used; the music passes untouched.
TEST(PadFiles, MissingOrEmptySlotPlaysNothing) {
  Rig rig;
  rig.paths[0] = rig.file("absent.wav");
  rig.init();
  for (int slot : {1, 2}) {
    rig.engine.trigger_slot(slot, false);
    EXPECT_EQ(rig.run(576, 2, 44100, 321), std::vector<int16_t>(1152, 321));
  }
}

// 8-bit samples are unsigned around 128 and become (v - 128) * 256, so 255 gives 127 * 256 =
// 32512. With the switch off the file counts as unusable and the error tone sounds. That is
// checked at index 1, since the tone and the sound both start with 0.
TEST(PadFiles, EightBitFilesFollowTheSwitch) {
  wavtest::FmtFields f;
  f.channels = 1;
  f.bits = 8;
  const auto bytes = wavtest::WavBuilder().fmt(f).data({128, 0, 255, 64}).bytes();
  for (int allow : {0, 1}) {
    SCOPED_TRACE(allow);
    Rig rig;
    rig.put(1, bytes);
    rig.settings.allow_8bit = allow;
    rig.init();
    rig.engine.trigger_slot(1, false);
    const auto left = channel(rig.run(8), 2, 0);
    if (allow) {
      EXPECT_EQ(left, (std::vector<int16_t>{0, -32768, 32512, -16384, 0, 0, 0, 0}));
    } else {
      EXPECT_EQ(left[1], static_cast<int16_t>(std::sin(1.0 / 44100 * 6283.185307) * 32767));
    }
  }
}

// The data chunk claims 200000 bytes, or 100000 mono frames, but holds 100. Backwards playback
// starts at the claimed end, where there is nothing to read. Only 3000 frames are run, so being
// paused afterwards shows that running out of data ends the sound, not reaching the claimed
// length.
TEST(PadFiles, DataLongerThanTheFilePlaysWhatIsThereThenSilence) {
  for (int reverse : {0, 1}) {
    SCOPED_TRACE(reverse);
    Rig rig;
    rig.put(1, wavtest::WavBuilder().fmt([] { wavtest::FmtFields f; f.channels = 1; return f; }())
                   .data(wavtest::pcm16_bytes(ramp(100)), 200000).bytes());
    rig.settings.reverse = reverse;
    rig.init();
    rig.engine.trigger_slot(1, true);
    const auto left = channel(rig.run(3000), 2, 0);
    if (!reverse) {
      EXPECT_EQ(left, ramp_run(0, 100, 1, 3000));
    } else {
      EXPECT_EQ(left, std::vector<int16_t>(3000, 0)) << "the end of the claimed data is missing";
    }
    EXPECT_TRUE(rig.engine.paused());
  }
}

TEST(PadFiles, ChoosingANewFileForTheLoadedSlotReopensIt) {
  Rig rig;
  rig.put(1, wav16(1, 44100, std::vector<int16_t>(1000, 111)));
  rig.init();
  rig.engine.trigger_slot(1, false);
  // Ten frames leave the first file open in mid-sound, so the second trigger can give 222 only if
  // the new path made the engine let go of it.
  EXPECT_EQ(rig.run(10)[0], 111);
  const std::string other = rig.file("other.wav");
  wavtest::write_file(other, wav16(1, 44100, std::vector<int16_t>(1000, 222)));
  rig.engine.set_slot_path(1, other);
  rig.engine.trigger_slot(1, false);
  EXPECT_EQ(rig.run(10)[0], 222);
  EXPECT_EQ(rig.engine.slot_path(1), other);
}

TEST(PadFiles, SwitchingSlotsClosesTheOldFile) {
  Rig rig;
  rig.put(1, wav16(1, 44100, std::vector<int16_t>(1000, 111)));
  rig.put(2, wav16(2, 22050, std::vector<int16_t>(2000, 222)));
  rig.init();
  rig.engine.trigger_slot(1, false);
  EXPECT_EQ(rig.run(10)[0], 111);
  EXPECT_EQ(rig.engine.loaded_slot(), 0);
  rig.engine.trigger_slot(2, false);
  // Index 3 is the right sample of output frame 1. The second file has half the stream's rate, so
  // frame 0 is interpolated with what came before it, while frame 1 carries a stored frame as it
  // is. loaded_slot() counts from 0, so slot 2 reads as 1.
  EXPECT_EQ(rig.run(10)[3], 222);
  EXPECT_EQ(rig.engine.loaded_slot(), 1);
}

// The dialog thread replaces slot paths while the audio thread keeps opening them. Every sound
// heard must be one of the files the path named at some moment; under the sanitizers a torn or
// freed path would be reported.
TEST(PadThreads, PathsReplacedWhileTheAudioThreadOpensThem) {
  Rig rig;
  rig.block = 64;
  // A name of 200 characters is too long to be kept inside the string object, so replacing this
  // path involves heap memory, and a stale pointer to it would be noticed.
  const std::string a = rig.file(std::string(200, 'a') + ".wav");
  const std::string b = rig.file("b.wav");
  wavtest::write_file(a, wav16(1, 44100, std::vector<int16_t>(1000, 1111)));
  wavtest::write_file(b, wav16(1, 44100, std::vector<int16_t>(1000, 2222)));
  rig.paths[4] = a;
  rig.init();
  std::atomic<bool> stop{false};
  std::thread dialog([&] {
    for (int i = 0; !stop.load(); ++i) {
      rig.engine.set_slot_path(5, i % 2 ? a : b);
      rig.engine.set(PadParam::start, i % 1000);
      if (i % 7 == 0) rig.engine.toggle_pause();
    }
  });
  int heard_a = 0, heard_b = 0;
  for (int i = 0; i < 3000; ++i) {
    rig.engine.trigger_slot(5, true);
    const auto out = rig.run(64);
    // Both files are constant, so one sample tells which was opened. Zero is allowed because the
    // dialog thread also toggles the pause.
    ASSERT_TRUE(out[0] == 0 || out[0] == 1111 || out[0] == 2222) << out[0];
    heard_a += out[0] == 1111;
    heard_b += out[0] == 2222;
  }
  stop = true;
  dialog.join();
  // The count covers both files together, since thread scheduling decides which of them is heard
  // how often.
  EXPECT_GT(heard_a + heard_b, 0);
}

}  // namespace

namespace {

// The stereo mix over the whole range of sample values and gains, frame by frame against the
// fixed-point rule: (in * M + pad * g) / 16384, truncated toward zero and clamped.
TEST(PadMix, StereoRuleHoldsForRandomSamplesAndGains) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (int round = 0; round < 6; ++round) {
    // Round 0 fixes the pad at full volume and round 1 mutes the music, so both extremes are
    // covered whatever the generator yields. The seed is constant, which keeps the rounds
    // repeatable.
    const int volume = round == 0 ? 100 : static_cast<int>(rng() % 101);
    const int mix_volume = round == 1 ? 0 : static_cast<int>(rng() % 101);
    Rig rig;
    // 700 stereo frames outlast the 577 frames of music, so the pad sounds under each compared
    // sample.
    std::vector<int16_t> sound(2 * 700);
    for (auto& v : sound) v = static_cast<int16_t>(sample(rng));
    rig.put(1, wav16(2, 44100, sound));
    rig.settings.volume = volume;
    rig.settings.mix_volume = mix_volume;
    rig.init();
    rig.engine.trigger_slot(1, false);
    std::vector<int16_t> music(2 * 577);
    for (auto& v : music) v = static_cast<int16_t>(sample(rng));
    rig.block = 577;  // an odd count leaves a tail after the groups of eight
    const auto out = rig.run_music(music);
    // Both gains are truncated to integers before use: 33 percent gives 5406, not 5406.72.
    const int M = mix_volume * 16384 / 100;
    const int g = 16384 * volume / 100;
    for (size_t i = 0; i < out.size(); ++i) {
      // The products are added before the one division; dividing each by itself could differ by 1.
      // The sum stays within 2^30 in magnitude, so it fits an int.
      const int expected = std::clamp((music[i] * M + sound[i] * g) / 16384, -32768, 32767);
      ASSERT_EQ(out[i], expected) << "round " << round << " sample " << i;
    }
  }
}

}  // namespace

namespace {

// Pad files cut short or with damaged bytes, played in every direction and mode: nothing may
// crash or read outside its buffers (the sanitizer build watches), and whatever is heard stays a
// valid sample of the mix.
TEST(PadFiles, DamagedFilesNeverBreakTheEngine) {
  wavtest::FmtFields eight;
  eight.channels = 2;
  eight.rate = 22050;
  eight.bits = 8;
  std::vector<uint8_t> eight_data(3000);
  for (size_t i = 0; i < eight_data.size(); ++i) eight_data[i] = static_cast<uint8_t>(i * 5);
  const std::vector<std::vector<uint8_t>> fixtures = {
      wav16(2, 44100, ramp(1500)),
      wav16(1, 22050, ramp(2500)),
      wavtest::WavBuilder().chunk("LIST", {1, 2, 3}).fmt(eight).data(eight_data).bytes(),
  };
  std::mt19937 rng(99);
  // One engine lives through all rounds, so whatever state a damaged file leaves behind is carried
  // into the next one.
  Rig rig;
  rig.settings.allow_8bit = 1;
  rig.settings.start = 300;
  rig.init();
  int round = 0;
  for (const auto& fixture : fixtures) {
    for (int variant = 0; variant < 120; ++variant, ++round) {
      std::vector<uint8_t> bytes = fixture;
      // Even variants are cut to a random length, possibly 0 bytes. Odd ones get one to six XOR
      // changes within the first 64 bytes, where the headers lie.
      if (variant % 2 == 0) {
        bytes.resize(rng() % bytes.size());
      } else {
        for (int f = 0; f < 1 + static_cast<int>(rng() % 6); ++f) bytes[rng() % 64] ^= static_cast<uint8_t>(rng());
      }
      // Two names alternate, so the file being written is not the one the engine was given in the
      // round before, and set_slot_path() receives a different path each time.
      const std::string path = rig.file("damaged" + std::to_string(round % 2) + ".wav");
      wavtest::write_file(path, bytes);
      rig.engine.set_slot_path(3, path);
      // The different moduli combine direction, repeats, ping-pong and starting point in changing
      // ways across the variants.
      rig.engine.set(PadParam::reverse, variant % 3 == 0);
      rig.engine.set(PadParam::multiple, variant % 4 < 2);
      rig.engine.set(PadParam::pingpong, variant % 5 == 0);
      rig.engine.set(PadParam::delay, kDelayMin + static_cast<int>(rng() % 3000));
      rig.engine.trigger_slot(3, variant % 7 == 0);
      const int rate = variant % 3 == 0 ? 22050 : 44100;
      const int channels = 1 + variant % 2;
      // Sizes run from 100 to 599 while init() announced 576, so some blocks are larger than the
      // engine was prepared for.
      rig.block = 100 + static_cast<int>(rng() % 500);
      const auto out = rig.run(3 * rig.block, channels, rate, 100);
      ASSERT_EQ(out.size(), static_cast<size_t>(3 * rig.block * channels));
    }
  }
}

}  // namespace
