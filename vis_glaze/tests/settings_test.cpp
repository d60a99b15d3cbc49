// Built-in defaults, default tables and ramps, and the ten level functions.
#include <gtest/gtest.h>

#include "vis_glaze/analyzer_settings.h"

// Pins the values a first run saves. They are separate from the read defaults, which fill in for a
// key missing from an existing section, so changing one set does not change the other.
TEST(Defaults, SettingsRecord) {
  const AnalyzerSettings s = default_settings();
  EXPECT_EQ(s.falloff, 14);
  EXPECT_EQ(s.peak_change, 80);
  EXPECT_EQ(s.bar_width, 3);
  EXPECT_EQ(s.x_spacing, 1);
  EXPECT_EQ(s.y_spacing, 2);        // the file's read default is 1
  EXPECT_EQ(s.high_frequency, 261); // the file's read default is 400
  EXPECT_EQ(s.low_frequency, 0);
  EXPECT_EQ(s.window_height, 64);   // the file's read default is 61
  EXPECT_EQ(s.window_width, 300);
  EXPECT_EQ(s.x_position, 200);
  EXPECT_EQ(s.y_position, 100);
  EXPECT_EQ(s.attach_to, 0);
  EXPECT_EQ(s.location, 0);
  EXPECT_EQ(s.border_colours[0], 0x000000);
  EXPECT_EQ(s.border_colours[1], 0x8C949C);
  EXPECT_EQ(s.border_colours[2], 0x54545C);
  EXPECT_EQ(s.level_base, 0);
  EXPECT_EQ(s.background, 0);
  EXPECT_EQ(s.bar_colour_style, 1);
  EXPECT_EQ(s.peak_colour_style, 0);
  EXPECT_EQ(s.effect, 7);
  EXPECT_EQ(s.peak_effect, 2);
  EXPECT_TRUE(s.reverse_left);
  EXPECT_FALSE(s.reverse_right);
}

TEST(Defaults, TablesAndRamps) {
  const ProfileTables t = default_tables();
  // Agrees with Log10 at 128 in the table of values below; SetAddAverage relies on the whole table
  // being that function.
  EXPECT_EQ(t.bar_level[128], 189);
  EXPECT_EQ(t.flash_level[1], 128);
  EXPECT_EQ(t.flash_level[255], 255);
  EXPECT_EQ(t.bar_ramp[0], 0xCC0000u);
  EXPECT_EQ(t.bar_ramp[255], 0xFFFF00u);
  EXPECT_EQ(t.peak_ramp[0], 0x5C0000u);
  EXPECT_EQ(t.peak_ramp[127], 0xFFFEFEu);
  // The peak ramp is already white halfway, one step after 0xFFFEFE.
  EXPECT_EQ(t.peak_ramp[128], 0xFFFFFFu);
  EXPECT_EQ(t.flash_ramp[0], 0u);
  EXPECT_EQ(t.flash_ramp[255], 0x8D9FAFu);
}

// Results are rounded down to whole levels: Squared at 192 is 192 * 192 / 255 = 144.56, giving
// 144, and SqrRoot at 64 is the root of 64 * 255, about 127.7, giving 127. Each function keeps 0
// and 255 fixed and must not fall in between, so a louder input cannot yield a lower level.
TEST(LevelFunctions, TableOfValues) {
  struct Row {
    LevelFunction f;
    int v1, v64, v128, v192;
  };
  const Row rows[] = {
      {LevelFunction::Linear, 1, 64, 128, 192},   {LevelFunction::NaturalLog, 1, 91, 159, 212},
      {LevelFunction::Log10, 3, 131, 189, 228},   {LevelFunction::Log20, 6, 149, 201, 233},
      {LevelFunction::Log30, 8, 159, 206, 235},   {LevelFunction::Log100, 18, 180, 218, 240},
      {LevelFunction::Sine, 1, 49, 144, 229},     {LevelFunction::SqrRoot, 15, 127, 180, 221},
      {LevelFunction::Inverse, 128, 253, 255, 255}, {LevelFunction::Squared, 0, 16, 64, 144},
  };
  for (const Row& r : rows) {
    // Adds the function's number to a failure, since the expectations below read the same for each
    // row.
    SCOPED_TRACE(static_cast<int>(r.f));
    EXPECT_EQ(level_function(r.f, 0), 0);
    EXPECT_EQ(level_function(r.f, 255), 255);
    EXPECT_EQ(level_function(r.f, 1), r.v1);
    EXPECT_EQ(level_function(r.f, 64), r.v64);
    EXPECT_EQ(level_function(r.f, 128), r.v128);
    EXPECT_EQ(level_function(r.f, 192), r.v192);
    for (int x = 1; x < 256; ++x) ASSERT_GE(level_function(r.f, x), level_function(r.f, x - 1)) << x;
  }
}

TEST(LevelFunctions, SetAddAverage) {
  const ProfileTables d = default_tables();
  LevelTable t = d.bar_level;
  level_add(t, LevelFunction::Linear);
  EXPECT_EQ(t, d.bar_level) << "Add with Linear leaves a table unchanged";
  // Averaging a value with itself changes nothing, so this holds only while the default bar table
  // is exactly Log10.
  level_average(t, LevelFunction::Log10);
  EXPECT_EQ(t, d.bar_level) << "Average with the table's own function leaves it unchanged";

  level_set(t, LevelFunction::Linear);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
  level_add(t, LevelFunction::Squared);
  // Add is not a plain sum: on the linear table, entry 128 becomes 64, the value of Squared at
  // 128, and not 128 + 64.
  EXPECT_EQ(t[128], 64);
  level_average(t, LevelFunction::Linear);
  // Average takes the function at the entry's index, 128, not at its current value of 64, which
  // gives 96.
  EXPECT_EQ(t[128], (64 + 128) / 2);
}

TEST(LevelFunctions, OutOfRangeTableValuesAreClampedBeforeUse) {
  LevelTable t{};
  t.fill(100000);
  t[0] = -5;
  // Linear leaves values within range as they are, so any change seen here comes from the
  // clamping: -5 becomes 0 and 100000 becomes 255.
  level_add(t, LevelFunction::Linear);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 255);
  t.fill(-7);
  clamp_level_table(t);
  EXPECT_EQ(t[3], 0);
}
