// Colour tables, colour styles, backgrounds and the routine selection.
#include "fixture.h"

namespace {
int g_style = 0;
// Floating window with a drawing area of 20 x 64 pixels.
std::unique_ptr<Analyzer> h64(FakeWindow& win, int style) {
  g_style = style;
  return started(ModuleKind::Mono, win, 64, [](AnalyzerSettings& s) {
    floating(s, 26, 70);
    s.bar_colour_style = g_style;
    s.y_spacing = 1;
  });
}
}  // namespace

TEST(ColourTables, StylesAtHeight64) {
  FakeWindow win;
  auto classic = h64(win, kBarClassic);
  ASSERT_EQ(classic->geometry().H, 64);
  EXPECT_EQ(classic->bar_rows(255), 64);
  auto fire = h64(win, kBarFire);
  EXPECT_EQ(fire->bar_rows(100), 25);

  // The ramp index of one row of a bar: style, bar level, row, index.
  const struct {
    int style, level, row, index;
  } cases[] = {
      {kBarClassic, 255, 63, 255},
      {kBarClassic, 255, 0, 0},
      {kBarFire, 100, 24, 247},
      {kBarFire, 100, 0, 7},  // the bottom row stands for level 255 div 64 = 3
      {kBarWinampFire, 4, 0, 251},
      {kBarWinampFire, 50, 0, 205},
      {kBarWinampFire, 200, 0, 55},
      {kBarWinampFire, 255, 0, 0},
      {kBarElevator, 200, 0, 4},  // band at level 200 x 200 div 255 = 156; the bottom row as Fire's
  };
  for (const auto& c : cases) {
    auto a = h64(win, c.style);
    EXPECT_EQ(a->column_colour(c.level, c.row), c.index) << c.style << " " << c.level << " " << c.row;
  }

  auto solid = h64(win, kBarSolidLines);
  for (int r = 0; r < solid->bar_rows(77); ++r) ASSERT_EQ(solid->column_colour(77, r), 77);
  // Elevator at level 200: the band's row (level 156, row 38) is near the top of the ramp.
  EXPECT_GE(h64(win, kBarElevator)->column_colour(200, 38), 250);
}

TEST(ColourTables, RandomRebuildLeavesTheSettingAlone) {
  FakeWindow win;
  auto a = h64(win, kBarClassic);
  // A fixed seed makes the random tables, and so the count below, the same on each run.
  a->random().seed_with(7);
  a->random_column_tables();
  EXPECT_EQ(a->settings().bar_colour_style, kBarClassic);
  int differs = 0;
  // Row 0 of a full Classic bar is entry 0, so other values in the bottom rows show that the
  // tables really were rebuilt while the setting still says Classic.
  for (int L = 1; L < 256; ++L) differs += a->column_colour(L, 0) != 0;
  EXPECT_GT(differs, 0);
}

TEST(ColourTables, PeakStyles) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win, 64, [](AnalyzerSettings& s) {
    s.peak_effect = kMotionNormal;
    s.peak_colour_style = kPeakLevelFade;
  });
  EXPECT_EQ(a->peak_colour(200, 80), 200);  // f = 255
  EXPECT_EQ(a->peak_colour(200, 0), 0);     // f = 0
  a->choose(Choice::PeakStyle, kPeakFade, win);
  EXPECT_EQ(a->peak_colour(200, 80), 255);
  EXPECT_EQ(a->peak_colour(200, 40), 127);
  a->choose(Choice::PeakStyle, kPeakLevel, win);
  EXPECT_EQ(a->peak_colour(200, 40), 200);
}

TEST(Selection, RoutinesFromSettings) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win);
  struct Row {
    int background, effect, x_spacing;
    BackgroundRoutine expect;
  };
  const Row rows[] = {
      {0, 0, 1, BackgroundRoutine::Black},
      {1, 0, 1, BackgroundRoutine::Flash},
      {2, 0, 1, BackgroundRoutine::Solid},
      {3, 0, 1, BackgroundRoutine::Grid},
      {3, 1, 1, BackgroundRoutine::GridMirror},
      {3, 2, 1, BackgroundRoutine::GridReflection},
      {3, 6, 1, BackgroundRoutine::Black},
      {3, 6, 0, BackgroundRoutine::GridReflection},
      {4, 7, 1, BackgroundRoutine::FlashGrid},
      {4, 1, 1, BackgroundRoutine::FlashGridMirror},
      {4, 2, 0, BackgroundRoutine::FlashGridReflection},
      {4, 6, 2, BackgroundRoutine::Black},
      {9, 0, 1, BackgroundRoutine::Black},
      {-1, 0, 1, BackgroundRoutine::Black},
  };
  for (const Row& r : rows) {
    BarShape shape = shape_of(a->settings());
    shape.x_spacing = r.x_spacing;
    a->slide(Trackbar::BarShape, 0, shape, win);
    a->choose(Choice::Background, r.background, win);
    a->choose(Choice::Effect, r.effect, win);
    EXPECT_EQ(a->background_routine(), r.expect) << r.background << " " << r.effect << " " << r.x_spacing;
  }
  a->choose(Choice::Effect, 12, win);
  a->choose(Choice::BarStyle, 9, win);
  a->choose(Choice::PeakStyle, 3, win);
  a->choose(Choice::PeakMotion, -2, win);
  EXPECT_EQ(a->effect_routine(), kEffectNone);
  EXPECT_EQ(a->bar_style(), kBarClassic);
  EXPECT_EQ(a->peak_style(), kPeakFade);
  EXPECT_EQ(a->motion_builder(), kMotionNormal);
  EXPECT_EQ(a->chosen(Choice::BarStyle), kBarClassic) << "the page shows the style in use";
  EXPECT_EQ(a->chosen(Choice::PeakStyle), kPeakFade);
  EXPECT_EQ(a->chosen(Choice::Effect), 12) << "the rest show the setting";
  BarShape narrow = shape_of(a->settings());
  narrow.bar_width = 1;
  a->slide(Trackbar::BarShape, 0, narrow, win);
  EXPECT_FALSE(a->wide_form());
}

TEST(Backgrounds, FlashSolidBlack) {
  FakeWindow win;
  auto a = h64(win, kBarClassic);
  const Geometry& g = a->geometry();
  a->choose(Choice::Background, kBackFlash, win);
  a->draw_background(300);  // only level tables from a file reach 300; entry 44 is used
  constexpr uint32_t kFlash44 = 0x181B1E;  // the default flash ramp's entry 44
  for (int r = 0; r < g.H; ++r) ASSERT_EQ(a->pixel(r, 0), kFlash44) << r;
  EXPECT_EQ(a->pixel(5, g.D - 1), kFlash44);
  EXPECT_EQ(a->pixel(5, g.D), 0u);  // outside the drawing width nothing is written
  a->tables().flash_ramp[0] = 0x123456;
  a->choose(Choice::Background, kBackSolid, win);
  a->draw_background(200);
  EXPECT_EQ(a->pixel(63, 3), 0x123456u);
  a->choose(Choice::Background, kBackBlack, win);
  BarShape spaced = shape_of(a->settings());
  spaced.y_spacing = 2;
  a->slide(Trackbar::BarShape, 0, spaced, win);
  a->draw_background(0);
  EXPECT_EQ(a->pixel(0, 3), 0u);
  EXPECT_EQ(a->pixel(2, 3), 0u);
}

TEST(Backgrounds, GridPlainMirrorReflection) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win, 64, [](AnalyzerSettings& s) {
    floating(s, 26, 66);  // D = 20, H = 60
    s.bar_width = 3;
    s.x_spacing = 2;
    s.y_spacing = 2;
    s.background = kBackGrid;
    s.effect = kEffectNone;
  });
  const Geometry& g = a->geometry();
  ASSERT_EQ(g.H, 60);
  ASSERT_EQ(g.p, 5);
  // The default bar ramp: entry i is (204 + i div 5, i, 0); the grid shows a third of each channel.
  a->draw_background(0);
  EXPECT_EQ(a->pixel(10, 0), 0x460E00u) << "row 10: entry 43 (212, 43, 0) / 3";
  EXPECT_EQ(a->pixel(10, 2), 0x460E00u);
  EXPECT_EQ(a->pixel(10, 3), 0u) << "gap between slots";
  EXPECT_EQ(a->pixel(11, 0), 0u) << "between grid rows";

  a->choose(Choice::Effect, kEffectMirror, win);
  a->draw_background(0);
  // C = 30; rows 30 +- d get entry d x 2 x 255 / 60, a third of it.
  EXPECT_EQ(a->pixel(30, 0), 0x440000u) << "entry 0 (204, 0, 0) / 3";
  EXPECT_EQ(a->pixel(40, 5), 0x491C00u) << "entry 85 (221, 85, 0) / 3";
  EXPECT_EQ(a->pixel(20, 5), 0x491C00u);

  a->choose(Choice::Effect, kEffectReflection, win);
  a->draw_background(0);
  // B = 20; row B carries the lower part's colour (drawn second).
  EXPECT_EQ(a->pixel(20, 0), 0x2D0000u) << "entry 0 x 0.2222";
  EXPECT_EQ(a->pixel(30, 0), 0x481500u) << "entry 64 (216, 64, 0) / 3";
}

TEST(ColourTables, FirstGeometryUpdateUsesTheSettingsStyle) {
  FakeWindow win;
  Analyzer a;
  a.start(ModuleKind::Mono, 64);
  // The defaults must be in place before the first geometry update, since that update builds the
  // tables from the current style.
  a.apply_defaults();  // Fire
  floating(a.settings(), 26, 70);
  a.update_geometry(win);  // the first update rebuilds the tables for the new height
  // The same value as Fire gives at height 64 in StylesAtHeight64, here reached without a separate
  // rebuild call.
  EXPECT_EQ(a.column_colour(100, 24), 247);
}
