/*
 * Checks a pitch shifter that plays a 4096-frame ring through two read heads and crossfades
 * between them. pitch_values turns the settings into a step, a window, a jump distance and a hold
 * count; start places the heads from these, and process moves them. A carry or borrow out of the
 * 16-bit fraction makes the heads gain or lose a frame on the write position and counts the hold
 * down. When the count is used up, the silent head jumps and the fade towards it begins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dsp_brio/parameter_block.h"
#include "dsp_brio/pitch_shifter.h"

namespace {

// Semitones are centred on 12 and cents on 100, so shift(12, 100, x) means no shift and shift(0,
// 0, x) means -1200 - 100 = -1300 cents.
ParameterBlock shift(int32_t semitones, int32_t cents, int32_t sweep) {
  ParameterBlock s = remote_default_block();
  s.PSSemitones = semitones;
  s.PSCents = cents;
  s.PSSweep = sweep;
  return s;
}

// The rows follow from four sums, all cut towards zero. Step is (2^(cents / 1200) - 1) * 65536;
// the window is 1 to 60 ms, linear in the sweep; the jump is 4094, less the window when shifting
// up; the hold is window - 2 - crossfade * step / 65536. For +100 cents at 44100 Hz: step 3896,
// window 30.5 ms = 1345 frames, jump 4094 - 1345 = 2749, hold 1345 - 2 - 31 = 1312.
TEST(PitchValues, StepWindowJumpAndHoldFollowTheShift) {
  const struct {
    int32_t semitones, cents, sweep, rate;
    int32_t step, window, jump, hold;
  } cases[] = {
      {12, 100, 8192, 44100, 0, 1345, 4094, 1343},      // no shift
      {13, 100, 8192, 44100, 3896, 1345, 2749, 1312},   // +100 cents
      {11, 100, 8192, 44100, -3678, 1345, 4094, 1372},  // -100 cents: lands 2 frames back
      {24, 100, 8192, 44100, 65536, 1345, 2749, 814},   // +1200: one carry per frame
      {24, 200, 8192, 44100, 73329, 1345, 2749, 752},   // beyond an octave
      {19, 100, 0, 44100, 32657, 44, 4050, -221},       // short window, large shift: negative hold
      {0, 0, 8192, 44100, -34607, 1345, 4094, 1622},    // -1300 cents
      {12, 150, 4096, 44100, 1920, 694, 3400, 677},
      {12, 50, 16384, 44100, -1865, 2646, 4094, 2659},  // 60 ms window
      {13, 100, 8192, 48000, 3896, 1464, 2630, 1428},
      {13, 100, 8192, 96000, 3896, 2928, 1166, 2858},
      {11, 100, 8192, 192000, -3678, 5856, 4094, 5983},
      {12, 101, 0, 8000, 37, 8, 4086, 6},
  };
  for (const auto& c : cases) {
    const PitchValues v =
        pitch_values(shift(c.semitones, c.cents, c.sweep), c.rate, crossfade_frames_for(c.rate));
    EXPECT_EQ(v.step, c.step) << c.semitones << "/" << c.cents << " at " << c.rate;
    EXPECT_EQ(v.window, c.window) << c.semitones << "/" << c.cents << " at " << c.rate;
    EXPECT_EQ(v.jump, c.jump) << c.semitones << "/" << c.cents << " at " << c.rate;
    EXPECT_EQ(v.hold_reload, c.hold) << c.semitones << "/" << c.cents << " at " << c.rate;
  }
}

// The jump comparison holds for any int32_t; it is there to make the conversions run. What must
// hold is that both heads stay inside the 4096-frame ring after a start and a slice with extreme
// settings.
TEST(PitchValues, AbsurdSettingsStillGiveDefinedNumbers) {
  for (int32_t big : {INT32_MAX, INT32_MIN, 1 << 20, -(1 << 20)}) {
    const PitchValues v = pitch_values(shift(big, big, big), 44100, 529);
    EXPECT_GE(static_cast<int64_t>(v.jump), INT32_MIN);  // reached without undefined conversions
    PitchShifter p;
    p.start(44100, shift(big, 100, big));
    std::vector<float> l(64, 1000.0f), r(64, -1000.0f);
    if (p.active()) p.process(l.data(), r.data(), 64);
    const PitchShifter::Heads h = p.heads();
    EXPECT_LT(h.a, 4096u);
    EXPECT_LT(h.b, 4096u);
  }
}

// The table covers 12 ms: 44100 * 0.012 = 529.2 gives 529 frames. Rates of zero or below give an
// empty table, and huge ones stop at the fixed maximum.
TEST(PitchShifter, CrossfadeTableIsSizedFromTheRate) {
  const struct {
    int rate, frames;
  } cases[] = {{44100, 529}, {48000, 576}, {65500, 786}, {96000, 1152}, {192000, 2304}, {0, 0}, {-5, 0},
               {2000000000, PitchShifter::kMaxCrossfadeFrames}};
  for (const auto& c : cases) {
    PitchShifter p;
    p.start(c.rate, shift(13, 100, 8192));
    EXPECT_EQ(p.crossfade_frames(), c.frames) << c.rate;
  }
}

// Runs the shifter on silence, for tests that look at head positions and gains rather than sound.
// The shifter keeps its state between calls, so frames(10) followed by frames(1) leaves it at
// frame 11.
struct Walk {
  PitchShifter p;
  std::vector<float> left, right;
  explicit Walk(const ParameterBlock& s, int rate = 44100) { p.start(rate, s); }
  void frames(int n) {
    left.assign(n, 0.0f);
    right.assign(n, 0.0f);
    p.process(left.data(), right.data(), n);
  }
};

// A starts at the jump distance and is fully audible; B starts on the write position with gain 0.
TEST(PitchShifter, StartPlacesTheHeads) {
  const struct {
    int32_t semitones;
    uint32_t a;
  } cases[] = {{13, 2749}, {24, 2749}, {11, 4094}, {0, 4094}};
  for (const auto& c : cases) {
    Walk w(shift(c.semitones, 100, 8192));
    const PitchShifter::Heads h = w.p.heads();
    EXPECT_EQ(h.a, c.a);
    EXPECT_EQ(h.a_prev, c.a);
    EXPECT_EQ(h.b, 0u);
    EXPECT_EQ(h.b_prev, 0u);
    EXPECT_EQ(h.write, 0u);
    EXPECT_EQ(h.frac, 0u);
    EXPECT_EQ(h.hold, w.p.values().hold_reload);
    EXPECT_EQ(h.fade, 0);
    EXPECT_TRUE(h.toggle);
    EXPECT_EQ(h.gain_a, 1.0f);
    EXPECT_EQ(h.gain_b, 0.0f);
  }
}

// With a hold of H the jumps lie H + 1 = 2116 frames apart here, because the count runs through
// 2115 .. 0 and the frame that finds the 0 makes the jump.
TEST(PitchShifter, OctaveUpCarriesEveryFrameAndJumpsHeadBWhenTheHoldRunsOut) {
  // +1200 cents, 60 ms window: D = 2646, J = 1448, H = 2115, N = 529.
  Walk w(shift(24, 100, 16384));
  ASSERT_EQ(w.p.values().step, 65536);
  w.frames(10);
  PitchShifter::Heads h = w.p.heads();
  EXPECT_EQ(h.a, 1448u + 20u) << "two frames per frame";
  EXPECT_EQ(h.a_prev, 1448u + 19u);
  EXPECT_EQ(h.b, 20u);
  EXPECT_EQ(h.frac, 0u);
  EXPECT_EQ(h.hold, 2115 - 10);
  w.frames(2115 - 10);  // the countdown has given 2115 .. 1
  h = w.p.heads();
  EXPECT_TRUE(h.toggle);
  EXPECT_EQ(h.hold, 0);
  w.frames(1);  // frame 2116 takes the 0: B jumps to W + J
  h = w.p.heads();
  EXPECT_FALSE(h.toggle);
  EXPECT_EQ(h.write, 2116u);
  EXPECT_EQ(h.b, (2116u + 1448u) & 4095u);
  EXPECT_EQ(h.b_prev, (2 * 2116u - 1) & 4095u) << "B' stays where the walk left it";
  EXPECT_EQ(h.a, (1448u + 2 * 2116u) & 4095u);
  EXPECT_EQ(h.hold, 2115);
  EXPECT_EQ(h.fade, 529);
  EXPECT_EQ(h.gain_a, 1.0f) << "new gains only from the next frame";
  w.frames(1);
  h = w.p.heads();
  EXPECT_EQ(h.fade, 528);
  const double theta = 528 * (std::numbers::pi / 2) / 529;
  EXPECT_FLOAT_EQ(h.gain_a, static_cast<float>(std::sin(theta))) << "A fades out";
  EXPECT_FLOAT_EQ(h.gain_b, static_cast<float>(std::cos(theta))) << "B fades in";
  w.frames(528);
  h = w.p.heads();
  EXPECT_EQ(h.fade, 0);
  EXPECT_EQ(h.gain_a, 0.0f);
  EXPECT_EQ(h.gain_b, 1.0f);
  // 1 + 528 frames of this period have already gone by, so this many more end exactly on frame
  // 4232, the second jump.
  w.frames(2116 - 529);  // the next jump moves A back and fades it in again
  h = w.p.heads();
  EXPECT_TRUE(h.toggle);
  EXPECT_EQ(h.a, (2 * 2116u + 1448u) & 4095u);
  w.frames(529);
  h = w.p.heads();
  EXPECT_EQ(h.gain_a, 1.0f);
  EXPECT_EQ(h.gain_b, 0.0f);
}

// The fraction is cut back to 16 bits on a carry only. A sum with bit 16 clear is therefore kept
// whole, here 135673, and the heads advance by one frame instead of two.
TEST(PitchShifter, StepsBeyondAnOctaveLookAtBitSixteenOnly) {
  Walk w(shift(24, 200, 8192));
  ASSERT_EQ(w.p.values().step, 73329);
  const int32_t hold = w.p.heads().hold;
  w.frames(8);
  EXPECT_EQ(w.p.heads().frac, 62344u);
  EXPECT_EQ(w.p.heads().hold, hold - 8);
  const uint32_t a = w.p.heads().a;
  w.frames(1);  // 62344 + 73329 = 135673: bit 17 set, bit 16 clear -> no carry
  EXPECT_EQ(w.p.heads().frac, 135673u);
  EXPECT_EQ(w.p.heads().hold, hold - 8);
  EXPECT_EQ(w.p.heads().a, (a + 1) & 4095u);
  w.frames(1);  // 209002 has bit 16 set again
  EXPECT_EQ(w.p.heads().frac, 12394u);
  EXPECT_EQ(w.p.heads().a, (a + 3) & 4095u);
}

TEST(PitchShifter, DownwardShiftPausesTheHeadsOnEachBorrowAndJumpsTwoFramesBack) {
  // -100 cents: step -3678, J = 4094, H = 1372.
  Walk w(shift(11, 100, 8192));
  w.frames(1);  // 0 - 3678 wraps above 0xFFFF: heads stay, countdown consulted
  PitchShifter::Heads h = w.p.heads();
  EXPECT_EQ(h.frac, 65536u - 3678u);
  EXPECT_EQ(h.a, 4094u);
  EXPECT_EQ(h.b, 0u);
  EXPECT_EQ(h.hold, 1371);
  w.frames(1);  // 61858 - 3678 stays within 16 bits: heads advance
  h = w.p.heads();
  EXPECT_EQ(h.frac, 65536u - 2 * 3678u);
  EXPECT_EQ(h.a, 4095u);
  EXPECT_EQ(h.b, 1u);
  EXPECT_EQ(h.hold, 1371);
  // Borrows happen every 65536 / 3678 frames; the 1373rd borrow takes the countdown's 0.
  int frames = 2;
  // The limit on the frame count keeps a jump that never comes from hanging the test; the jump is
  // due at frame 65536 * 1372 / 3678 + 1 = 24447.
  while (w.p.heads().toggle) {
    w.frames(1);
    ++frames;
    ASSERT_LT(frames, 30000);
  }
  h = w.p.heads();
  EXPECT_EQ(h.b, (h.write + 4094u) & 4095u) << "two frames behind the write position";
  EXPECT_EQ(h.fade, 529);
  // Borrow k comes at the first frame t with 3678 t > 65536 (k - 1).
  EXPECT_EQ(frames, 65536 * 1372 / 3678 + 1);
}

// The jump needs the countdown to stand at 0, and counting down from -221 only leads away from it.
// Head A then plays on alone at full gain: 132300 frames bring about 65900 carries and no fade.
TEST(PitchShifter, NegativeHoldNeverReachesZeroAgain) {
  Walk w(shift(19, 100, 0));  // H = -221
  ASSERT_LT(w.p.values().hold_reload, 0);
  w.frames(44100 * 3);
  const PitchShifter::Heads h = w.p.heads();
  EXPECT_TRUE(h.toggle);
  EXPECT_EQ(h.fade, 0);
  EXPECT_LT(h.hold, -221 - 44100);
  EXPECT_EQ(h.gain_a, 1.0f);
}

TEST(PitchShifter, ReadsTheDelayedInputThroughTheInterpolatingHead) {
  // +100 cents: the first 1345 + 2 frames come from the zeroed ring; afterwards head A plays the
  // ramp back about 6% faster, interpolated between neighbouring frames.
  Walk w(shift(13, 100, 8192));
  std::vector<float> left(2000), right(2000);
  for (int i = 0; i < 2000; ++i) {
    left[i] = static_cast<float>(i + 1);
    right[i] = -static_cast<float>(i + 1);
  }
  // The shifter works in place, so from here on both vectors hold its output. The first jump would
  // need 1313 carries, some 22000 frames, so these 2000 come from head A alone.
  w.p.process(left.data(), right.data(), 2000);
  int silent = 0;
  while (silent < 2000 && left[silent] == 0.0f) ++silent;
  const double rate = std::pow(2.0, 100 / 1200.0);
  EXPECT_NEAR(silent, (1345 + 2) / rate, 2.0);
  // Starts two frames after the silence so that both neighbours compared belong to the ramp. Both
  // channels share the heads and gains, which is why the right one is the exact negative.
  for (int i = silent + 2; i < 2000; ++i) {
    EXPECT_GT(left[i], left[i - 1]) << i;
    EXPECT_EQ(right[i], -left[i]) << i;
  }
  const double slope = (left[1999] - left[1500]) / 499.0;
  EXPECT_NEAR(slope, rate, 0.01);
}

}  // namespace
