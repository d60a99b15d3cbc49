// Colour tables, colour styles, backgrounds and the routine selection.
#include "fixture.h"

namespace {
// The settings lambda in h64 captures nothing, so the style reaches it through this variable.
int g_style = 0;
// Floating window with a drawing area of 20 x 64 pixels.
std::unique_ptr<Analyzer> h64(FakeWindow& win, int style) {
  // Set before started() is called, because the lambda reads it while the analyzer is being set
  // up.
  g_style = style;
  return started(ModuleKind::Mono, win, 64, [](AnalyzerSettings& s) {
    // The borders of a floating window take 6 pixels each way, so 26 x 70 leaves 20 x 64.
    floating(s, 26, 70);
    s.bar_colour_style = g_style;
    s.y_spacing = 1;
  });
}
// Divides each channel by itself and truncates, so no remainder spills into the next channel. Grid
// colours are compared against this.
uint32_t third(uint32_t c) { return (((c >> 16) & 0xFF) / 3) << 16 | (((c >> 8) & 0xFF) / 3) << 8 | (c & 0xFF) / 3; }
}  // namespace

TEST(ColourTables, StylesAtHeight64) {
  FakeWindow win;
  auto classic = h64(win, kBarClassic);
  ASSERT_EQ(classic->geometry().H, 64);
  EXPECT_EQ(classic->bar_rows(255), 64);
  // Classic runs through the ramp from entry 0 in the bottom row to entry 255 in the top row of a
  // full bar.
  EXPECT_EQ(classic->column_colour(255, 63), 255);
  EXPECT_EQ(classic->column_colour(255, 0), 0);

  auto fire = h64(win, kBarFire);
  EXPECT_EQ(fire->bar_rows(100), 25);
  EXPECT_EQ(fire->column_colour(100, 24), 247);
  // The integer division matters: 255 / 64 is 3, and 3 * 255 / 100 is 7. Fire's bottom row is thus
  // slightly above entry 0.
  EXPECT_EQ(fire->column_colour(100, 0), (255 / 64) * 255 / 100);

  auto solid = h64(win, kBarSolidLines);
  // The level picks one colour for the whole bar, so every row holds the same entry.
  for (int r = 0; r < solid->bar_rows(77); ++r) ASSERT_EQ(solid->column_colour(77, r), 77);

  auto winamp = h64(win, kBarWinampFire);
  // The bottom row runs against the level: 251 at level 4 and 0 at level 255.
  for (int L : {4, 50, 200, 255}) EXPECT_EQ(winamp->column_colour(L, 0), 255 - L) << L;

  auto elevator = h64(win, kBarElevator);
  // L = 200: c = 156; the band peaks near height 156 and falls off above.
  const int c = 200 * 200 / 255;
  // Turns a height on the 0 to 255 scale back into a row: 156 / 4.051 is 38.5, so row 38. That row
  // stands slightly below the peak, about 153, which is why the check accepts 250 and above
  // instead of 255.
  const int row_at_c = static_cast<int>(c / (255.0 / 63 + 0.0035f));
  EXPECT_GE(elevator->column_colour(200, row_at_c), 250);
  EXPECT_EQ(elevator->column_colour(200, 0), (255 / 64) * 255 / c);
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
  // The arguments are the level and the peak's counter. Level Fade scales the level by the fade
  // factor, so a full factor gives back 200 and a zero factor gives 0.
  EXPECT_EQ(a->peak_colour(200, 80), 200);  // f = 255
  EXPECT_EQ(a->peak_colour(200, 0), 0);     // f = 0
  a->settings().peak_colour_style = kPeakFade;
  // A new style takes effect in two steps: the geometry update selects it, then the rebuild fills
  // the peak tables with it.
  a->update_geometry(win);
  a->rebuild_peak_tables();
  EXPECT_EQ(a->peak_colour(200, 80), 255);
  // Fade ignores the level: half of the 80 frames left gives 255 * 40 / 80 = 127.5, cut to 127.
  EXPECT_EQ(a->peak_colour(200, 40), 127);
  a->settings().peak_colour_style = kPeakLevel;
  a->update_geometry(win);
  a->rebuild_peak_tables();
  // Level ignores the counter, so the peak keeps its colour for the whole hold.
  EXPECT_EQ(a->peak_colour(200, 40), 200);
}

TEST(Selection, RoutinesFromSettings) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win);
  struct Row {
    int background, effect, x_spacing;
    BackgroundRoutine expect;
  };
  // Effect 6 gets a grid only when the bars have no spacing; with spacing it falls back to Black,
  // for backgrounds 3 and 4 alike. Background numbers outside the known range also give Black.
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
    a->settings().background = r.background;
    a->settings().effect = r.effect;
    a->settings().x_spacing = r.x_spacing;
    // The routines are chosen during the geometry update, so it must follow each change of the
    // settings.
    a->update_geometry(win);
    EXPECT_EQ(a->background_routine(), r.expect) << r.background << " " << r.effect << " " << r.x_spacing;
  }
  // Out-of-range numbers must not select a missing routine. Each kind has its own fallback, and
  // for the peak style it is Fade.
  a->settings().effect = 12;
  a->settings().bar_colour_style = 9;
  a->settings().peak_colour_style = 3;
  a->settings().peak_effect = -2;
  a->update_geometry(win);
  EXPECT_EQ(a->effect_routine(), kEffectNone);
  EXPECT_EQ(a->bar_style(), kBarClassic);
  EXPECT_EQ(a->peak_style(), kPeakFade);
  EXPECT_EQ(a->motion_builder(), kMotionNormal);
  // Bars one pixel wide do not use the wide form.
  a->settings().bar_width = 1;
  a->update_geometry(win);
  EXPECT_FALSE(a->wide_form());
}

TEST(Backgrounds, FlashSolidBlack) {
  FakeWindow win;
  auto a = h64(win, kBarClassic);
  const Geometry& g = a->geometry();
  a->settings().background = kBackFlash;
  a->update_geometry(win);
  // The level wraps to its low eight bits, 300 - 256 = 44, which keeps the index inside the
  // 256-entry ramp.
  a->draw_background(300);  // only level tables from a file reach 300; entry 44 is used
  for (int r = 0; r < g.H; ++r) ASSERT_EQ(a->pixel(r, 0), a->tables().flash_ramp[44]) << r;
  EXPECT_EQ(a->pixel(5, g.D - 1), a->tables().flash_ramp[44]);
  EXPECT_EQ(a->pixel(5, g.D), 0u);  // outside the drawing width nothing is written
  // Solid takes its colour from entry 0 of the flash ramp whatever the level, so the 200 passed
  // below must not matter.
  a->tables().flash_ramp[0] = 0x123456;
  a->settings().background = kBackSolid;
  a->update_geometry(win);
  a->draw_background(200);
  EXPECT_EQ(a->pixel(63, 3), 0x123456u);
  a->settings().background = kBackBlack;
  // With a row step of 2, rows 0 and 2 are both rows that bars can use. The earlier draws have
  // written to this surface, so Black has to clear them.
  a->settings().y_spacing = 2;
  a->update_geometry(win);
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
  // A slot is 3 columns of bar and 2 of gap, so columns 0 to 2 are drawn and column 3 stays black.
  ASSERT_EQ(g.p, 5);
  const ColourRamp& bar = a->tables().bar_ramp;
  a->draw_background(0);
  // The small addend belongs to the expected index calculation. With H = 60, q is about 4.3255, so
  // row 10 takes entry 43.
  const double q = g.q1 + 0.0035f;
  EXPECT_EQ(a->pixel(10, 0), third(bar[static_cast<int>(10 * q)]));
  EXPECT_EQ(a->pixel(10, 2), third(bar[static_cast<int>(10 * q)]));
  EXPECT_EQ(a->pixel(10, 3), 0u) << "gap between slots";
  EXPECT_EQ(a->pixel(11, 0), 0u) << "between grid rows";

  a->settings().effect = kEffectMirror;
  a->update_geometry(win);
  a->draw_background(0);
  // C = 30; rows 30 +- d get bar[d * 2 * s] / 3.
  EXPECT_EQ(a->pixel(30, 0), third(bar[0]));
  // Rows 40 and 20 are both 10 from the centre. With s = 4.25 each takes entry 10 * 2 * 4.25 = 85.
  EXPECT_EQ(a->pixel(40, 5), third(bar[static_cast<int>(10 * 2.0 * g.s)]));
  EXPECT_EQ(a->pixel(20, 5), third(bar[static_cast<int>(10 * 2.0 * g.s)]));

  a->settings().effect = kEffectReflection;
  a->update_geometry(win);
  a->draw_background(0);
  // B = 20; row B carries the lower part's colour (drawn second).
  const uint32_t b_row = bar[0];
  // Each channel is scaled and truncated by itself, so a single product over the packed colour
  // would not match.
  const uint32_t dimmed = (static_cast<uint32_t>(((b_row >> 16) & 0xFF) * 0.2222222222222222) << 16) |
                          (static_cast<uint32_t>(((b_row >> 8) & 0xFF) * 0.2222222222222222) << 8) |
                          static_cast<uint32_t>((b_row & 0xFF) * 0.2222222222222222);
  EXPECT_EQ(a->pixel(20, 0), dimmed);
  // Row 30 is 10 above the base. The upper part has only 40 of the 60 rows, so heights are
  // stretched by 1.49 to cover the ramp: 4.3255 * 14.9 gives entry 64. Widening the float constant
  // keeps its rounding.
  EXPECT_EQ(a->pixel(30, 0), third(bar[static_cast<int>(q * (10 * static_cast<double>(1.49f)))]));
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
