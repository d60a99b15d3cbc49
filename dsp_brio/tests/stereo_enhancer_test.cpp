#include <gtest/gtest.h>

#include "dsp_brio/stereo_enhancer.h"

namespace {

TEST(StereoEnhancer, CoefficientSpansSumToCentreRemoval) {
  EXPECT_EQ(stereo_coefficient(1024), 0.0);
  EXPECT_EQ(stereo_coefficient(0), 1.0);
  EXPECT_EQ(stereo_coefficient(512), 0.5);
  EXPECT_EQ(stereo_coefficient(2048), -0.999) << "-1 would cancel a centred signal completely";
  EXPECT_EQ(stereo_coefficient(5000), -0.999);
  EXPECT_EQ(stereo_coefficient(-1024), 2.0);
}

TEST(StereoEnhancer, MixesEachChannelWithTheOtherOnesOriginalValue) {
  const struct {
    int32_t amount;
    float left, right;  // outputs for the input pair (1000, 250)
  } cases[] = {
      {1024, 1000.0f, 250.0f},
      {0, 1250.0f, 1250.0f},
      {2048, 1000.0f - 0.999f * 250.0f, 250.0f - 0.999f * 1000.0f},
      {768, 1062.5f, 500.0f},
  };
  for (const auto& c : cases) {
    float left[2] = {1000.0f, -3.0f}, right[2] = {250.0f, 3.0f};
    enhance_stereo(left, right, 2, stereo_coefficient(c.amount));
    EXPECT_FLOAT_EQ(left[0], c.left) << c.amount;
    EXPECT_FLOAT_EQ(right[0], c.right) << c.amount;
    const double k = stereo_coefficient(c.amount);
    EXPECT_FLOAT_EQ(left[1], static_cast<float>(-3.0 + k * 3.0)) << c.amount;
    EXPECT_FLOAT_EQ(right[1], static_cast<float>(3.0 - k * 3.0)) << c.amount;
  }
}

}  // namespace
