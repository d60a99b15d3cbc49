// The eight drawing effects on a small buffer.
#include "fixture.h"

namespace {
int g_height = 70, g_ys = 1, g_width = 1, g_space = 0, g_effect = 0;

// Drawing area 20 pixels wide; H = g_height - 6.
std::unique_ptr<Analyzer> small(FakeWindow& win) {
  auto a = started(ModuleKind::Mono, win, 32, [](AnalyzerSettings& s) {
    floating(s, 26, g_height);
    s.y_spacing = g_ys;
    s.bar_width = g_width;
    s.x_spacing = g_space;
    s.effect = g_effect;
    s.bar_colour_style = kBarClassic;
  });
  a->clear_buffer();
  for (int i = 0; i < a->geometry().N; ++i) a->set_bar(i, 0);
  return a;
}

void use(int height, int ys, int width, int space, int effect) {
  g_height = height;
  g_ys = ys;
  g_width = width;
  g_space = space;
  g_effect = effect;
}

uint32_t chan(uint32_t c, int s) { return (c >> s) & 0xFF; }
}  // namespace

TEST(Effects, NoneDrawsBarRowsAndPeak) {
  FakeWindow win;
  use(70, 2, 1, 0, kEffectNone);
  auto a = small(win);
  a->set_bar(0, 255);
  a->set_bar(1, 100);
  a->set_peak(1, 200, 10, 200);
  a->draw_effect();
  const ColourRamp& bar = a->tables().bar_ramp;
  for (int r = 0; r < 64; ++r)
    ASSERT_EQ(a->pixel(r, 0), r % 2 == 0 ? bar[a->column_colour(255, r)] : 0u) << r;
  const int peak_row = (a->peak_row(200) / 2) * 2;
  EXPECT_EQ(a->pixel(peak_row, 1), a->tables().peak_ramp[a->peak_colour(200, 10)]);
  EXPECT_EQ(a->pixel(a->bar_rows(100) + 1, 1), 0u);
}

TEST(Effects, MirrorCoversRowsOneToSixtyThree) {
  FakeWindow win;
  use(70, 1, 1, 0, kEffectMirror);
  auto a = small(win);
  a->set_bar(0, 255);
  a->draw_effect();
  EXPECT_EQ(a->pixel(0, 0), 0u);
  for (int r = 1; r < 64; ++r) ASSERT_NE(a->pixel(r, 0), 0u) << r;
  EXPECT_EQ(a->pixel(32, 0), a->tables().bar_ramp[a->column_colour(255, 0)]);
  EXPECT_EQ(a->pixel(63, 0), a->tables().bar_ramp[a->column_colour(255, 62)]);
}

TEST(Effects, ReflectionStandsOnRowB) {
  FakeWindow win;
  use(66, 2, 1, 0, kEffectReflection);  // H = 60, B = 20
  auto a = small(win);
  a->set_bar(0, 255);
  a->draw_effect();
  const ColourRamp& bar = a->tables().bar_ramp;
  for (int r = 20; r <= 58; r += 2) ASSERT_EQ(a->pixel(r, 0), bar[a->column_colour(255, 3 * (r - 20) / 2)]) << r;
  for (int r = 0; r <= 18; r += 2) {
    ASSERT_NE(a->pixel(r, 0), 0u) << r;
    // Darker than the bar colour it mirrors.
    ASSERT_LT(chan(a->pixel(r, 0), 16), chan(bar[0], 16)) << r;
  }
  for (int r = 1; r < 60; r += 2) ASSERT_EQ(a->pixel(r, 0), 0u) << r;
}

TEST(Effects, ReflectionWavesKeepsEdgeColumnsClear) {
  FakeWindow win;
  use(66, 1, 1, 0, kEffectReflectionWaves);
  auto a = small(win);
  // Loud odd bars only: the wave average (even bars) stays 0, so the amplitude divisor stays 3.
  for (int i = 1; i < 20; i += 2) a->set_bar(i, 255);
  a->draw_effect();
  EXPECT_EQ(a->form_state(kEffectReflectionWaves, false).phase, 14);
  EXPECT_EQ(a->form_state(kEffectReflectionWaves, false).amplitude, 3);
  for (int r = 0; r < 20; ++r) {
    EXPECT_EQ(a->pixel(r, 1), 0u) << r;
    EXPECT_EQ(a->pixel(r, 19), 0u) << r;
  }
  EXPECT_NE(a->pixel(10, 3), 0u);
  // Loud even bars bring the divisor down.
  for (int i = 0; i < 20; ++i) a->set_bar(i, 255);
  a->draw_effect();
  EXPECT_EQ(a->form_state(kEffectReflectionWaves, false).amplitude, 2);
  EXPECT_EQ(a->form_state(kEffectReflectionWaves, false).phase, 12);
  a->draw_effect();
  EXPECT_EQ(a->form_state(kEffectReflectionWaves, false).amplitude, 2) << "average no longer rising";
}

// A bar at 100 falls silent: three frames later the (outer) trail has come down one level a
// frame, the Double Shadow's inner one two, and the outer trail's top row (row 23, Classic ramp
// entry 93 of the default ramp: (222, 93, 0)) shows its blend with the black background.
TEST(Effects, ShadowAndDoubleShadowTrail) {
  const struct {
    int effect;
    int outer_level, inner_level;  // effect states 1 and 2 (-1: not kept)
    uint32_t top_row;
  } cases[] = {
      {kEffectShadow, 97, -1, 0x6F2E00},        // (bar + background) >> 1
      {kEffectDoubleShadow, 97, 94, 0x3F1A00},  // (2 x bar + 5 x background) div 7
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    FakeWindow win;
    use(70, 1, 1, 0, c.effect);
    auto a = small(win);
    a->set_bar(0, 100);
    a->draw_effect();
    a->set_bar(0, 0);
    for (int f = 0; f < 3; ++f) a->draw_effect();
    if (c.inner_level >= 0) {
      EXPECT_EQ(a->effect_state(2, 0), c.inner_level);
    }
    EXPECT_EQ(a->effect_state(1, 0), c.outer_level);
    EXPECT_EQ(a->pixel(a->bar_rows(97) - 1, 0), c.top_row);
  }
}

TEST(Effects, FadeShadowHoldsTwentyThreeFramesAndFades) {
  FakeWindow win;
  use(70, 1, 1, 0, kEffectFadeShadow);
  auto a = small(win);
  a->set_bar(0, 200);
  a->draw_effect();
  a->set_bar(0, 0);
  // The top row of the level-200 trail, row 49: the fade ramps take every second entry of the
  // bar ramp, here entry 198 of the default ramp, (243, 198, 0).
  const int r = a->bar_rows(200) - 1;
  for (int frame = 1; frame <= 24; ++frame) {
    a->clear_buffer();
    a->draw_effect();
    const int T = 23 - frame;
    if (frame <= 23) {
      ASSERT_EQ(a->effect_state(1, 0), 200) << frame;
      ASSERT_EQ(a->effect_state(2, 0), T);
      uint32_t expect;
      switch (T / 4) {
        case 5: expect = 0xB69400; break;  // (3 x bar + background) >> 2
        case 0: expect = 0x1E1800; break;  // (bar + 7 x background) >> 3
        default: continue;
      }
      ASSERT_EQ(a->pixel(r, 0), expect) << frame;
    } else {
      EXPECT_EQ(a->effect_state(1, 0), 0);
      EXPECT_EQ(a->pixel(r, 0), 0u);
    }
  }
}

TEST(Effects, SmokeDriftsOneBarEveryPitchFrames) {
  FakeWindow win;
  use(70, 1, 1, 4, kEffectSmoke);  // p = 5
  auto a = small(win);
  ASSERT_EQ(a->geometry().p, 5);
  a->set_bar(0, 200);
  a->draw_effect();  // the first frame drifts (counter 1 -> 0), then smoke takes the bar
  EXPECT_EQ(a->effect_state(1, 0), 200);
  a->set_bar(0, 0);
  for (int f = 1; f <= 4; ++f) a->draw_effect();
  EXPECT_LE(a->effect_state(1, 1), 0);
  const int before = a->effect_state(1, 0);
  EXPECT_GE(before, 200 - 4 * 3);
  a->draw_effect();  // fifth frame: drift
  EXPECT_GE(a->effect_state(1, 1), before - 3);
  EXPECT_LE(a->effect_state(1, 0), 0);
}

TEST(Effects, WideFormsFillEveryColumnOfABar) {
  for (int effect : {kEffectNone, kEffectMirror, kEffectReflection, kEffectShadow, kEffectDoubleShadow,
                     kEffectFadeShadow}) {
    SCOPED_TRACE(effect);
    FakeWindow win;
    use(70, 1, 3, 1, effect);
    auto a = small(win);
    const Geometry& g = a->geometry();
    ASSERT_EQ(g.N, 5);
    for (int i = 0; i < g.N; ++i) {
      a->set_bar(i, 40 * (i + 1));
      a->set_peak(i, 250, 5, 250);
    }
    for (int f = 0; f < 3; ++f) a->draw_effect();
    for (int i = 0; i < g.N; ++i)
      for (int r = 0; r < g.H; ++r) {
        const uint32_t first = a->pixel(r, i * g.p);
        for (int c = 1; c < g.w; ++c) ASSERT_EQ(a->pixel(r, i * g.p + c), first) << i << " " << r;
        ASSERT_EQ(a->pixel(r, i * g.p + g.w), 0u) << "spacing column untouched";
      }
  }
}

TEST(Effects, SmokeWideDriftsColumnByColumn) {
  FakeWindow win;
  use(70, 1, 3, 1, kEffectSmoke);  // w = 3, p = 4
  auto a = small(win);
  a->set_bar(0, 200);
  a->draw_effect();  // counter 1 -> 0 (< w): drift, then reset to p
  EXPECT_EQ(a->form_state(kEffectSmoke, true).drift, 4);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(a->effect_state(1, c), 200);
  a->set_bar(0, 0);
  a->draw_effect();  // 3: not below w, no drift
  EXPECT_EQ(a->effect_state(1, 3), 0);
  a->draw_effect();  // 2: drift one column
  EXPECT_GT(a->effect_state(1, 3), 180);
  EXPECT_LE(a->effect_state(1, 0), 0);
}

// The blends of the trailing and mirrored effects, on a bar ramp of one colour (200, 100, 50) over
// a background base colour of (30, 60, 90), so that every channel of both enters the result.
// Each expected pixel is worked out by hand from the blend's formula.
TEST(Effects, BlendsMixTheBarColourWithTheBackground) {
  constexpr uint32_t kBar = 0xC86432, kBackground = 0x1E3C5A;
  struct Case {
    const char* name;
    int effect, space;
    std::vector<std::pair<int, int>> frames;  // per frame: bar index, its level
    int row, column;
    uint32_t expected;
  } cases[] = {
      // (200 + 30) >> 1, (100 + 60) >> 1, (50 + 90) >> 1
      {"Shadow half", kEffectShadow, 0, {{0, 100}, {0, 0}}, 0, 0, 0x735046},
      // inner as Shadow; outer (2 x 200 + 5 x 30) div 7 = 78, (200 + 300) div 7 = 71, (100 + 450) div 7 = 78
      {"Double Shadow inner", kEffectDoubleShadow, 0, {{0, 100}, {0, 0}, {0, 0}, {0, 0}}, 0, 0, 0x735046},
      {"Double Shadow outer", kEffectDoubleShadow, 0, {{0, 100}, {0, 0}, {0, 0}, {0, 0}}, 23, 0, 0x4E474E},
      // T = 22: F5 = (3 x bar + bg) >> 2 = 157, 90, 60
      {"Fade Shadow F5", kEffectFadeShadow, 0, {{0, 200}, {0, 0}}, 0, 0, 0x9D5A3C},
      // Smoke level 197..200: M2 = (4 x bar + 5 x bg) div 9 = 105, 77, 72
      {"Smoke M2", kEffectSmoke, 4, {{0, 200}, {0, 0}}, 0, 0, 0x694D48},
      // Below B = 21: bar x 0.5714285714285714 = 114, 57, 28
      {"Reflection dim", kEffectReflection, 0, {{0, 255}}, 20, 0, 0x72391C},
      // Row B itself ends dim (each step draws the reflection after the bar); above it the bar.
      {"Reflection bar", kEffectReflection, 0, {{0, 255}}, 22, 0, kBar},
      // Below B: bar x 0.6060606148179462 = 121, 60, 30 (an odd bar: the wave offsets stay 0)
      {"Reflection Waves dim", kEffectReflectionWaves, 0, {{5, 255}}, 20, 5, 0x793C1E},
  };
  for (const Case& c : cases) {
    FakeWindow win;
    use(70, 1, 1, c.space, c.effect);  // H = 64
    auto a = small(win);
    a->tables().bar_ramp.fill(kBar);
    a->tables().flash_ramp[0] = kBackground;
    for (const auto& [bar, level] : c.frames) {
      a->set_bar(bar, level);
      a->draw_effect();
    }
    EXPECT_EQ(a->pixel(c.row, c.column), c.expected) << c.name << std::hex << " got " << a->pixel(c.row, c.column);
  }

  // Fade Shadow's last four frames (T = 3 ... 0): F0 = (bar + 7 x bg) >> 3 = 51, 65, 85.
  FakeWindow win;
  use(70, 1, 1, 0, kEffectFadeShadow);
  auto a = small(win);
  a->tables().bar_ramp.fill(kBar);
  a->tables().flash_ramp[0] = kBackground;
  a->set_bar(0, 200);
  a->draw_effect();
  a->set_bar(0, 0);
  for (int frame = 1; frame <= 23; ++frame) {
    a->draw_effect();
    if (frame >= 20) {
      EXPECT_EQ(a->pixel(0, 0), 0x334155u) << frame;
    }
  }
}
