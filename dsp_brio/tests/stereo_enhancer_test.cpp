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
  // Each channel plus k times the other's input value, with k = (1024 - amount) / 1024 worked
  // out by hand; the second frame (-3, 3) checks that the sign of the other channel is used.
  const struct {
    int32_t amount;
    float left, right;            // outputs for the input pair (1000, 250)
    float left_small, right_small;  // outputs for the input pair (-3, 3)
  } cases[] = {
      {1024, 1000.0f, 250.0f, -3.0f, 3.0f},
      {0, 1250.0f, 1250.0f, 0.0f, 0.0f},
      {2048, 750.25f, -749.0f, -5.997f, 5.997f},
      {768, 1062.5f, 500.0f, -2.25f, 2.25f},
      {1536, 875.0f, -250.0f, -4.5f, 4.5f},
  };
  for (const auto& c : cases) {
    float left[2] = {1000.0f, -3.0f}, right[2] = {250.0f, 3.0f};
    enhance_stereo(left, right, 2, stereo_coefficient(c.amount));
    EXPECT_FLOAT_EQ(left[0], c.left) << c.amount;
    EXPECT_FLOAT_EQ(right[0], c.right) << c.amount;
    EXPECT_FLOAT_EQ(left[1], c.left_small) << c.amount;
    EXPECT_FLOAT_EQ(right[1], c.right_small) << c.amount;
  }
}

}  // namespace
