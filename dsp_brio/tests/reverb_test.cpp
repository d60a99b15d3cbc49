/*
 * Checks the reverb, in which a mono signal runs through six feedback combs, then all-passes and
 * an averaging filter, to give a wet signal for left and right. Most tests set the values with
 * update, send in a unit impulse and compare the echoes with products worked out from the
 * coefficients. Others look straight into the delay lines, to see what start clears and how the
 * reverb recovers from overflow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp_brio/parameter_block.h"
#include "dsp_brio/reverb.h"

namespace {

ParameterBlock reverb_settings(int32_t amount, int32_t length, bool three_d = false, bool inverted = false) {
  ParameterBlock s = remote_default_block();
  s.RVBAmount = amount;
  s.RVBLength = length;
  s.RVB3D = three_d;
  s.RVBInv = inverted;
  return s;
}

struct Response {
  std::vector<float> left, right;
};

// The reverb's answer to a unit impulse in the mono sum, in 64-frame slices.
Response impulse_response(Reverb& reverb, int frames) {
  Response r{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
  for (int done = 0; done < frames; done += 64) {
    float mono[64] = {};
    if (done == 0) mono[0] = 1.0f;
    reverb.process(mono, r.left.data() + done, r.right.data() + done, std::min(64, frames - done));
  }
  return r;
}

// The gain spans 60 dB below 16384, so 4096 gives (4096 - 16384) * 60 / 16384 = -45 dB, but 0 is
// true silence and not -60 dB. The decay runs from 0.1 to 1.25 in a straight line; at 15907 it is
// 1.21652, and times the first comb's 0.822 that is still just under 1.
TEST(ReverbValues, GainAndDecayFollowTheirScales) {
  EXPECT_EQ(reverb_gain(0), 0.0);
  EXPECT_DOUBLE_EQ(reverb_gain(16384), 1.0);
  EXPECT_DOUBLE_EQ(reverb_gain(12000), 0.1574945844882964);
  EXPECT_DOUBLE_EQ(reverb_gain(4096), 0.005623413251903491);  // -45 dB
  EXPECT_DOUBLE_EQ(reverb_decay(0), 0.1);
  EXPECT_DOUBLE_EQ(reverb_decay(16384), 1.25);
  Reverb r;
  r.update(reverb_settings(1, 15907));
  EXPECT_LT(r.comb(0).coefficient, 1.0f);
  r.update(reverb_settings(1, 15908));
  EXPECT_GT(r.comb(0).coefficient, 1.0f) << "beyond 15907 the first comb feeds back more than it gets";
}

TEST(Reverb, CombFeedbacksAreScaledByTheDecayFactor) {
  Reverb r;
  r.update(reverb_settings(12000, 9000));
  // For 9000 the decay is about 0.7317, which makes the first comb's feedback 0.822 * 0.7317 =
  // 0.601. The all-pass coefficient does not depend on the length setting.
  const double a = 0.1 + 9000 * 1.15 / 16384;
  const double scales[6] = {0.822, 0.802, 0.773, 0.753, 0.753, 0.753};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.comb(i).coefficient, static_cast<float>(scales[i] * a)) << i;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.all_pass(i).coefficient, 0.7f) << i;
}

TEST(Reverb, AnImpulseComesBackAfterEachCombLength) {
  Reverb r;
  r.update(reverb_settings(16384, 8192));  // G = 1
  const Response resp = impulse_response(r, 1472);
  for (int i = 0; i < 1433; ++i) ASSERT_EQ(resp.left[i], 0.0f) << "nothing before the shortest comb, " << i;
  // First echo: comb 1 output 1, three all-passes (-0.7 each), averaging (0.5), P4 (-0.7).
  EXPECT_FLOAT_EQ(resp.left[1433], 0.5f * 0.7f * 0.7f * 0.7f * 0.7f);
  EXPECT_EQ(resp.right, resp.left) << "without 3D and inversion both channels get the same wet signal";

  // Each comb holds the impulse until its own length, then writes it back times its feedback.
  Reverb walk;
  walk.update(reverb_settings(16384, 8192));
  float mono[64] = {1.0f}, left[64], right[64];
  int frames = 0;
  // The walk only moves forward, so the comb lengths must be in ascending order; otherwise len -
  // frames below would turn negative.
  for (int comb = 0; comb < 6; ++comb) {
    const int32_t len = Reverb::kCombLengths[comb];
    while (frames + 64 <= len) {
      walk.process(mono, left, right, 64);
      mono[0] = 0;
      frames += 64;
    }
    // Finish exactly at the comb's length: the echo has not been read yet.
    walk.process(mono, left, right, len - frames);
    frames = len;
    EXPECT_EQ(walk.comb(comb).buffer[0], 1.0f) << comb;
    EXPECT_EQ(walk.comb(comb).position, 0) << comb;
    // One more frame reads the stored 1 from slot 0 and writes it back times the feedback. The
    // longer combs have not come round yet and must still hold the plain 1.
    walk.process(mono, left, right, 1);
    ++frames;
    EXPECT_EQ(walk.comb(comb).buffer[0], walk.comb(comb).coefficient) << comb;
    for (int later = comb + 1; later < 6; ++later) EXPECT_EQ(walk.comb(later).buffer[0], 1.0f) << later;
  }
}

// Inversion flips the sign of the right channel exactly, while 3D sends it through one more
// all-pass. The left output must match the plain reverb to the bit in both cases.
TEST(Reverb, ThreeDAndInversionChangeOnlyTheRightChannel) {
  Reverb plain, inverted, three_d;
  plain.update(reverb_settings(16384, 9000));
  inverted.update(reverb_settings(16384, 9000, false, true));
  three_d.update(reverb_settings(16384, 9000, true, false));
  const Response p = impulse_response(plain, 4096), i = impulse_response(inverted, 4096),
                 t = impulse_response(three_d, 4096);
  EXPECT_EQ(i.left, p.left);
  EXPECT_EQ(t.left, p.left);
  for (int k = 0; k < 4096; ++k) ASSERT_EQ(i.right[k], -p.right[k]) << k;
  EXPECT_NE(t.right, p.right);
  // P5 adds its -0.7 direct path to the first echo.
  EXPECT_FLOAT_EQ(t.right[1433], -0.7f * p.right[1433]);
}

TEST(Reverb, StartEmptiesEveryLineButKeepsTheAveragingMemory) {
  Reverb r;
  r.update(reverb_settings(14000, 12000));
  impulse_response(r, 3000);
  r.start();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r.comb(i).position, 0);
    for (float v : r.comb(i).buffer) ASSERT_EQ(v, 0.0f) << "comb " << i;
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r.all_pass(i).position, 0);
    for (float v : r.all_pass(i).buffer) ASSERT_EQ(v, 0.0f) << "all-pass " << i;
  }
  // Silence in: only the averaging filter's memory of the old tail comes out, once, and it then
  // echoes through the last all-pass alone.
  float mono[64] = {}, left[64] = {}, right[64] = {};
  r.process(mono, left, right, 64);
  EXPECT_NE(left[0], 0.0f);
  // The gap ends at frame 59, when the last all-pass gives back what it stored at frame 0.
  for (int i = 1; i < 59; ++i) EXPECT_EQ(left[i], 0.0f) << i;
  EXPECT_NE(left[59], 0.0f);
}

}  // namespace

namespace {

// At length 16384 the first comb's feedback is 0.822 * 1.25 = 1.0275, so a tail grows instead of
// dying away, and input near the float limit overflows. The output of the loud slice itself is not
// checked. The 200 silent slices are 12800 frames, enough for the 1433-frame comb to go round
// eight times.
TEST(Reverb, AnOverflowedTailStartsAgainFromSilenceInsteadOfStickingAtNaN) {
  Reverb r;
  r.update(reverb_settings(16384, 16384));  // feedback above 1
  float loud[64], left[64] = {}, right[64] = {};
  std::fill(loud, loud + 64, 3e38f);
  r.process(loud, left, right, 64);
  float silence[64] = {};
  for (int slice = 0; slice < 200; ++slice) {
    std::fill(left, left + 64, 0.0f);
    std::fill(right, right + 64, 0.0f);
    r.process(silence, left, right, 64);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(left[i])) << slice;
  }
  for (int i = 0; i < 6; ++i)
    for (float v : r.comb(i).buffer) ASSERT_TRUE(std::isfinite(v)) << "comb " << i;
  // Fed a normal signal again, the reverb works as before.
  r.update(reverb_settings(16384, 8192));
  // The echo has its exact value only if nothing of the old tail is left in the lines or the
  // averaging memory.
  const Response resp = impulse_response(r, 1500);
  EXPECT_FLOAT_EQ(resp.left[1433], 0.5f * 0.7f * 0.7f * 0.7f * 0.7f);
}

}  // namespace
