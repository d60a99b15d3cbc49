/*
 * Checks the last stage of the chain, which scales float samples by a gain, optionally adds
 * dither, rounds them to 16 bits and counts the samples it had to clip. The gain curve and the
 * dither generator are tested alone first, then through OutputStage, where update sets gain and
 * dither before a stereo or mono write. The generator's state outlives both writes and updates, so
 * the dither test depends on the exact order of its calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp_brio/output_stage.h"

namespace {

// The factor is 10^(dB / 20) with 3 dB for 1024 steps counted from 12288. For 11000 that is (11000
// - 12288) * 3 / 1024 = -3.77 dB, a factor of about 0.648.
TEST(OutputGain, FollowsThreeDecibelsPer1024Steps) {
  const struct {
    int32_t q_gain;
    double factor;
  } cases[] = {
      {11000, 0.6476317398716508},  // the default: -3.7734375 dB
      {0, 0.015848931924611134},    // -36 dB
      {12288, 1.0},                 // unity
      {16384, 3.9810717055349722},  // +12 dB
  };
  for (const auto& c : cases) EXPECT_EQ(output_gain(c.q_gain), static_cast<float>(c.factor)) << c.q_gain;
  EXPECT_EQ(output_gain(12288), 1.0f) << "unity must be exact so a neutral chain is transparent";
}

TEST(DitherGenerator, StartsFromItsSeedAndFollowsTheRecurrence) {
  DitherGenerator gen;
  EXPECT_EQ(gen.state(), 381296920u);
  const uint32_t states[] = {333813617u, 1061951830u, 295906775u, 1169962692u, 694892973u, 1460172002u};
  for (uint32_t s : states) {
    const double u = gen.next();
    EXPECT_EQ(gen.state(), s);
    EXPECT_DOUBLE_EQ(u, s / 2147483647.0);
  }
}

struct Quantized {
  std::vector<int16_t> out;
  int clips;
};

// Sizes the interleaved buffer from the left channel, so right must be at least as long.
Quantized write_stereo(OutputStage& stage, const std::vector<float>& left, const std::vector<float>& right) {
  Quantized q{std::vector<int16_t>(2 * left.size()), 0};
  q.clips = stage.write_stereo(left.data(), right.data(), q.out.data(), static_cast<int>(left.size()));
  return q;
}

// Clipping is judged on the rounded value: 32767.5 goes to the even 32768 and counts, while
// -32768.5 goes to the even -32768 and does not. NaN gives the negative limit and counts as a
// clip.
TEST(OutputStage, RoundsTiesToEvenAndClipsAndCountsOutOfRangeSamples) {
  OutputStage stage;
  stage.update(12288, false);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in;
    int16_t out;
    int clip;
  } cases[] = {
      {0.5f, 0, 0},          {1.5f, 2, 0},         {2.5f, 2, 0},          {-0.5f, 0, 0},
      {-1.5f, -2, 0},        {-2.5f, -2, 0},       {0.49f, 0, 0},         {2.51f, 3, 0},
      {32767.4f, 32767, 0},  {32767.5f, 32767, 1}, {40000.0f, 32767, 1},  {-32768.5f, -32768, 0},
      {-32768.6f, -32768, 1}, {-1e9f, -32768, 1},  {1e9f, 32767, 1},      {inf, 32767, 1},
      {-inf, -32768, 1},     {nan, -32768, 1},
  };
  for (const auto& c : cases) {
    const Quantized q = write_stereo(stage, {c.in}, {0.0f});
    EXPECT_EQ(q.out[0], c.out) << c.in;
    EXPECT_EQ(q.clips, c.clip) << c.in;
  }
}

TEST(OutputStage, AppliesTheGainBeforeRoundingAndCountsEveryClippedSample) {
  OutputStage stage;
  stage.update(16384, false);  // x 3.98
  const Quantized q = write_stereo(stage, {1000.0f, 9000.0f, -9000.0f}, {-1000.0f, 8300.0f, 100.0f});
  const std::vector<int16_t> expected = {3981, -3981, 32767, 32767, -32768, 398};
  EXPECT_EQ(q.out, expected);
  EXPECT_EQ(q.clips, 3);
}

// The channels are added before rounding: -0.5 + -1.0 = -1.5 gives -2, whereas rounding each first
// would give -1.
TEST(OutputStage, MonoWritesTheSumOfBothChannelsScaled) {
  OutputStage stage;
  stage.update(12288, false);
  const float left[] = {100.0f, 20000.0f, -0.5f};
  const float right[] = {23.0f, 20000.0f, -1.0f};
  int16_t out[3];
  EXPECT_EQ(stage.write_mono(left, right, out, 3), 1);
  EXPECT_EQ(out[0], 123);
  EXPECT_EQ(out[1], 32767);
  EXPECT_EQ(out[2], -2);
}

TEST(OutputStage, DitherDrawsOncePerSampleLeftBeforeRightAndNeverRestarts) {
  OutputStage stage;
  stage.update(12288, true);
  // u = 0.155, 0.495, 0.138, 0.545, 0.324, 0.680: on silence only the draws above 0.5 round up.
  const Quantized q = write_stereo(stage, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(q.out, (std::vector<int16_t>{0, 0, 0, 1, 0, 1}));
  EXPECT_EQ(stage.dither().state(), 1460172002u);
  stage.update(12288, false);
  write_stereo(stage, {0.0f}, {0.0f});
  EXPECT_EQ(stage.dither().state(), 1460172002u) << "no draws without dither";
  // Switching dither back on must not reseed the generator: six stereo draws plus one mono draw
  // make the seven that the reference takes below.
  stage.update(0, true);
  float l = 0, r = 0;
  int16_t mono;
  stage.write_mono(&l, &r, &mono, 1);
  DitherGenerator reference;
  for (int i = 0; i < 7; ++i) reference.next();
  EXPECT_EQ(stage.dither().state(), reference.state()) << "mono draws one value per frame";
}

}  // namespace
