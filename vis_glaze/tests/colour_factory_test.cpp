// Fade, random ramps, where Guess Colours samples, and the Hz labels.
#include <gtest/gtest.h>

#include "vis_glaze/colour_factory.h"

TEST(ColourFactory, FadeFromLowerToUpperEntry) {
  ColourRamp r{};
  r.fill(0x777777);
  r[0] = 0x000000;
  r[255] = 0xFF00FE;
  // The ends are passed in descending order, and the lower index still keeps its own colour.
  // Channels truncate separately: at entry 128 red is 255 * 128 / 255 = 128, while blue is 254 *
  // 128 / 255 = 127.
  fade_ramp(r, 255, 0);
  EXPECT_EQ(r[0], 0x000000u);
  EXPECT_EQ(r[255], 0xFF00FEu);
  EXPECT_EQ(r[1], 0x010000u | 0x000000u | 0x00u);
  EXPECT_EQ((r[128] >> 16) & 0xFF, 128u);
  EXPECT_EQ(r[128] & 0xFF, 127u);
  EXPECT_EQ((r[254] >> 16) & 0xFF, 254u);
  ColourRamp same = r;
  // Equal ends leave no range to divide by, so the ramp must come back unchanged.
  fade_ramp(same, 40, 40);
  EXPECT_EQ(same, r);
}

TEST(ColourFactory, TotalRandomIsDeterministicPerSeedAndFaded) {
  ColourRamp a{}, b{};
  Random ra(99), rb(99);
  total_random_ramp(a, ra);
  total_random_ramp(b, rb);
  EXPECT_EQ(a, b);
  // Between knots at most 49 apart, neighbours differ by at most 255 / 5 + 1 per channel.
  for (int i = 1; i < 256; ++i)
    for (int s : {0, 8, 16}) {
      const int d = static_cast<int>((a[i] >> s) & 0xFF) - static_cast<int>((a[i - 1] >> s) & 0xFF);
      ASSERT_LE(std::abs(d), 52) << i;
    }
}

TEST(ColourFactory, GuessPointsAndColourForms) {
  Random r(5);
  for (int k = 0; k < 50; ++k) {
    // The rows lie in the middle half of the image: 116 / 4 = 29 is the first, and 116 / 2 = 58
    // rows follow.
    const GuessPoints p = guess_points(275, 116, r);
    ASSERT_GE(p.y, 29);
    ASSERT_LT(p.y, 29 + 58);
    ASSERT_TRUE((p.x[0] == 0 && p.x[2] == 2) || (p.x[0] == 274 && p.x[2] == 272));
  }
  const GuessPoints tiny = guess_points(3, 1, r);
  EXPECT_EQ(tiny.y, 0);
  EXPECT_EQ(swap_red_blue(0x00112233), 0x00332211u);
  // 22050 Hz belongs to bin 575, so bin 1 is 22050 / 575 = 38.3, cut to 38.
  EXPECT_EQ(bin_hertz(575), 22050);
  EXPECT_EQ(bin_hertz(1), 38);
}
