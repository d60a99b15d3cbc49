// Geometry, frame analysis (mono and stereo), falloff, and the peak motions.
#include "fixture.h"

namespace {
void linear_bars(Analyzer& a) { level_set(a.tables().bar_level, LevelFunction::Linear); }
}  // namespace

TEST(Geometry, BinLimitWidensBarsToFillTheWidth) {
  FakeWindow win;
  // Room for 40 bars of width 3 and spacing 1 (D = 160), but only 10 bins.
  auto a = started(ModuleKind::Mono, win, 1024, [](AnalyzerSettings& s) {
    floating(s, 166, 70);
    s.bar_width = 3;
    s.x_spacing = 1;
    s.low_frequency = 100;
    s.high_frequency = 109;
  });
  const Geometry& g = a->geometry();
  EXPECT_EQ(g.D, 160);
  EXPECT_EQ(g.H, 64);
  EXPECT_EQ(g.N, 10);
  EXPECT_EQ(g.w, 15);
  EXPECT_EQ(g.p, 16);
  EXPECT_FLOAT_EQ(g.b, 1.0f);
}

TEST(Geometry, UnlimitedCountsAndScales) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win);  // docked below the 275-pixel player, defaults
  const Geometry& g = a->geometry();
  EXPECT_EQ(g.W, 275);
  EXPECT_EQ(g.D, 269);
  EXPECT_EQ(g.H, 61);
  EXPECT_EQ(g.N, (269 + 1) / 4);
  EXPECT_DOUBLE_EQ(g.q1, 255.0 / 60);
  EXPECT_FLOAT_EQ(g.s, 255.0f / 61);
  EXPECT_FLOAT_EQ(g.b, 262.0f / g.N);
  ASSERT_EQ(win.placed.size(), 1u);
  EXPECT_EQ(win.placed[0], rect_at(100, 316, 275, 64));
  ASSERT_EQ(win.resized.size(), 1u);  // the first update always sees a new height
}

TEST(Geometry, StereoLimitAndHalves) {
  FakeWindow win;
  auto a = started(ModuleKind::Stereo, win, 1024, [](AnalyzerSettings& s) {
    floating(s, 166, 70);
    s.low_frequency = 10;
    s.high_frequency = 15;
  });
  const Geometry& g = a->geometry();
  EXPECT_EQ(g.N, 10);  // 2 x (Hi - Lo)
  EXPECT_FLOAT_EQ(g.b, 1.0f);
  EXPECT_FLOAT_EQ(g.left_step, -1.0f);
  EXPECT_FLOAT_EQ(g.left_start, 14.0f);
  EXPECT_FLOAT_EQ(g.right_step, 1.0f);
  EXPECT_FLOAT_EQ(g.right_start, 10.0f);
}

TEST(Geometry, NewPlacementThenNewHeightKeepsThePlacement) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win);  // docked under the player
  struct Stale : FakeWindow {
    WindowFacts facts() override { return f; }
    void place(const Rect& r) override { placed.push_back(r); }  // the system moves it later
  } stale;
  stale.f = win.f;
  a->settings().attach_to = 2;  // floating: new placement and a new drawing height
  a->update_geometry(stale);
  ASSERT_EQ(stale.placed.size(), 1u);
  EXPECT_EQ(stale.placed[0], rect_at(200, 100, 300, 64));
  ASSERT_EQ(stale.resized.size(), 1u);
  EXPECT_EQ(stale.resized[0].width(), 300);
  EXPECT_EQ(stale.resized[0].height(), 64);
  EXPECT_FALSE(stale.resize_moved[0]);
}

TEST(Defaults, ApplyingThemResetsEveryFieldAndTable) {
  Analyzer a;
  a.settings().x_position = 5;
  a.settings().y_position = -7;
  a.settings().falloff = 0;
  a.tables().bar_ramp[4] = 0x123456;
  a.apply_defaults();
  EXPECT_EQ(a.settings().x_position, 200);
  EXPECT_EQ(a.settings().y_position, 100);
  EXPECT_EQ(a.settings().falloff, 14);
  EXPECT_EQ(a.tables().bar_ramp[4], 0xCC0400u);
}

TEST(Geometry, HeightChangeKeepsWhereTheWindowIsNow) {
  // Docked under the player, the window may be moved (snapped) between the update's look at it
  // and its resize: the resize must not put it back where the update saw it.
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win);
  a->settings().window_height = 90;
  a->update_geometry(win);
  ASSERT_EQ(win.resized.size(), 2u);
  EXPECT_FALSE(win.resize_moved[1]);
  EXPECT_EQ(win.resized[1].height(), 90);
  // Docked on top of the player, the bottom edge stays on the player: that one moves.
  a->settings().location = 1;
  a->settings().window_height = 70;
  a->update_geometry(win);
  ASSERT_EQ(win.resized.size(), 3u);
  EXPECT_TRUE(win.resize_moved[2]);
  EXPECT_EQ(win.resized[2], rect_at(100, 200 - 70, 275, 70));
}

TEST(Geometry, RestartedModuleIsPlacedAgain) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win);
  EXPECT_EQ(win.placed.size(), 1u);
  a->update_geometry(win);
  EXPECT_EQ(win.placed.size(), 1u) << "same docking: not placed again";
  EXPECT_EQ(win.resized.size(), 1u);
  a->stop();
  a->start(ModuleKind::Mono, 1024);
  a->update_geometry(win);
  EXPECT_EQ(win.placed.size(), 2u);
  EXPECT_EQ(win.resized.size(), 2u);
  EXPECT_EQ(a->remembered(ModuleKind::Mono).height, 61);
}

TEST(Analysis, FalloffNeverBelowZero) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win);
  Spectrum silence;
  a->set_bar(0, 200);
  std::vector<int> seen;
  for (int f = 0; f < 16; ++f) {
    a->analyze(silence.data, 2);
    seen.push_back(a->bar(0));
  }
  EXPECT_EQ(seen[0], 186);
  EXPECT_EQ(seen[1], 172);
  EXPECT_EQ(seen[13], 4);
  EXPECT_EQ(seen[14], 0);
  EXPECT_EQ(seen[15], 0);
}

TEST(Analysis, UnionAverageAndFlash) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win, 1024, [](AnalyzerSettings& s) {
    floating(s, 46, 70);  // ten bars
    s.low_frequency = 0;
    s.high_frequency = 19;  // two bins per bar
    s.peak_change = 0;
  });
  linear_bars(*a);
  level_set(a->tables().flash_level, LevelFunction::Linear);
  ASSERT_EQ(a->geometry().N, 10);
  ASSERT_FLOAT_EQ(a->geometry().b, 2.0f);
  Spectrum sp;
  sp.data[0][0] = 10;
  sp.data[0][1] = 30;
  sp.data[1][1] = 100;
  EXPECT_EQ(a->analyze(sp.data, 2), 10);  // flash: (100 + 0 * 9) / 10
  EXPECT_EQ(a->bar(0), 100);
  a->set_bar(0, 0);
  a->analyze(sp.data, 1);  // one channel: only channel 0 counts
  EXPECT_EQ(a->bar(0), 30);
  a->set_bar(0, 0);
  a->settings().level_base = 1;
  a->update_geometry(win);
  a->analyze(sp.data, 2);
  EXPECT_EQ(a->bar(0), (10 + 30 + 0 + 100) / 4);
  a->set_bar(0, 0);
  a->analyze(sp.data, 7);  // a claimed channel count above two uses both channels
  EXPECT_EQ(a->bar(0), (10 + 30 + 0 + 100) / 4);
}

TEST(Analysis, StereoEmptyBinRangesGiveLevelZeroInBothBases) {
  FakeWindow win;
  // Hi - Lo = 5 with 11 bars: b = 5/6, so some bars cover no bin.
  for (int base : {0, 1}) {
    auto a = started(ModuleKind::Stereo, win, 1024, [](AnalyzerSettings& s) {
      floating(s, 11 * 4 - 1 + 6, 70);
      s.low_frequency = 0;
      s.high_frequency = 5;
    });
    a->settings().level_base = base;
    a->update_geometry(win);
    ASSERT_EQ(a->geometry().N, 11);
    ASSERT_FLOAT_EQ(a->geometry().b, 5.0f / 6.0f);
    linear_bars(*a);
    Spectrum sp;
    sp.fill(200);
    a->analyze(sp.data, 2);
    int zero = 0;
    for (int i = 0; i < 11; ++i) {
      EXPECT_TRUE(a->bar(i) == 0 || a->bar(i) == 200) << i;
      zero += a->bar(i) == 0;
    }
    EXPECT_GT(zero, 0);
  }
}

TEST(Analysis, StereoHalvesReadTheirOwnChannel) {
  FakeWindow win;
  auto a = started(ModuleKind::Stereo, win, 1024, [](AnalyzerSettings& s) {
    floating(s, 166, 70);
    s.low_frequency = 0;
    s.high_frequency = 5;  // ten bars, one bin each
  });
  linear_bars(*a);
  Spectrum sp;
  for (int k = 0; k < 5; ++k) {
    sp.data[0][k] = static_cast<uint8_t>(10 + k);
    sp.data[1][k] = static_cast<uint8_t>(100 + k);
  }
  a->analyze(sp.data, 2);
  // Left half reversed (high to low), right half low to high: the lowest bins meet in the middle.
  const int expect[10] = {14, 13, 12, 11, 10, 100, 101, 102, 103, 104};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a->bar(i), expect[i]) << i;
}

namespace {
int g_motion = 0, g_pc = 0;
// Runs the peak of bar 0 from a bar set at `level` on the first frame, then silence.
std::vector<int> peak_run(int motion, int pc, int level, int frames) {
  FakeWindow win;
  g_motion = motion;
  g_pc = pc;
  auto a = started(ModuleKind::Mono, win, 1024, [](AnalyzerSettings& s) {
    s.peak_effect = g_motion;
    s.peak_change = g_pc;
    s.falloff = 75;
  });
  level_set(a->tables().bar_level, LevelFunction::Linear);
  Spectrum sp, silence;
  sp.fill(level);
  std::vector<int> peaks;
  a->analyze(sp.data, 2);
  peaks.push_back(a->peak(0));
  for (int f = 1; f < frames; ++f) {
    a->analyze(silence.data, 2);
    peaks.push_back(a->peak(0));
  }
  return peaks;
}
}  // namespace

TEST(PeakMotion, NormalHoldsPcPlusOneFrames) {
  const std::vector<int> p = peak_run(kMotionNormal, 80, 150, 83);
  for (int f = 0; f <= 80; ++f) ASSERT_EQ(p[f], 150) << f;
  EXPECT_EQ(p[81], 0);  // restarted at the bar's level, which is 0
}

TEST(PeakMotion, FallHoldsThenFallsByFive) {
  const std::vector<int> p = peak_run(kMotionFall, 10, 100, 33);
  for (int f = 0; f <= 10; ++f) ASSERT_EQ(p[f], 100) << f;
  for (int f = 11; f <= 30; ++f) ASSERT_EQ(p[f], 100 - 5 * (f - 10)) << f;
  EXPECT_EQ(p[30], 0);
}

TEST(PeakMotion, BuilderTables) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win, 1024, [](AnalyzerSettings& s) {
    s.peak_effect = kMotionRiseFall;
    s.peak_change = 40;
  });
  // Rise Fall at level 250: the rise is capped at 255.
  const int n = a->motion_length(250);
  EXPECT_EQ(n, 50 + 40);
  EXPECT_EQ(a->motion_entry(250, n), 250);
  int top = 0;
  for (int k = 0; k <= n; ++k) top = std::max(top, a->motion_entry(250, k));
  EXPECT_EQ(top, 255);
  EXPECT_EQ(a->motion_entry(250, 0), 255 - 5 * 50);  // then falls by 5 for j div 5 frames

  // Rise and Fall & Rise.
  a->choose(Choice::PeakMotion, kMotionRise, win);
  EXPECT_EQ(a->motion_length(100), 31 + 40);
  EXPECT_EQ(a->motion_entry(100, 0), 100 + 5 * 31);
  a->choose(Choice::PeakMotion, kMotionFallRise, win);
  EXPECT_EQ(a->motion_length(101), 20 + 40);   // odd: Fall
  EXPECT_EQ(a->motion_length(100), 31 + 40);   // even: Rise
  // Long holds with PC >= 205.
  a->choose(Choice::PeakMotion, kMotionFall, win);
  a->slide(Trackbar::PeakChange, 205, shape_of(a->settings()), win);
  EXPECT_EQ(a->motion_length(100), 255);
  EXPECT_EQ(a->motion_entry(100, 0), 100 - 5 * 20);

  // Sparks with PC >= 200: every level has length PC; sparks past 255 vanish.
  a->choose(Choice::PeakMotion, kMotionSparks, win);
  a->slide(Trackbar::PeakChange, 220, shape_of(a->settings()), win);
  for (int j = 1; j < 256; ++j) {
    ASSERT_EQ(a->motion_length(j), 220);
    for (int k = 0; k <= 220; ++k) {
      const int e = a->motion_entry(j, k);
      ASSERT_TRUE(e == 0 || (e >= j && e <= 255)) << j << " " << k << " " << e;
    }
  }
  EXPECT_EQ(a->motion_entry(250, 0), 0);
}

TEST(PeakMotion, ZeroChangeDrawsNoPeaks) {
  const std::vector<int> p = peak_run(kMotionNormal, 0, 200, 5);
  for (int v : p) EXPECT_EQ(v, 0);
}

TEST(PeakMotion, LoweringPcLowersCounters) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win);
  a->set_peak(0, 100, 200, 100);
  a->set_peak(1, 100, 20, 100);
  EXPECT_EQ(a->slide(Trackbar::PeakChange, 50, shape_of(a->settings()), win), 50);
  EXPECT_EQ(a->settings().peak_change, 50);
  EXPECT_EQ(a->peak_counter(0), 50);
  EXPECT_EQ(a->peak_counter(1), 20);
}

// The Analyzer page's trackbars, as the page hands them over: the low and high bins push the
// moved one back rather than cross.
TEST(Changes, LowAndHighBinsNeverCross) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win);  // low 0, high 261
  const struct {
    Trackbar moved;
    int position, shown, low, high;
  } moves[] = {
      {Trackbar::LowFrequency, 300, 260, 260, 261},
      {Trackbar::HighFrequency, 100, 261, 260, 261},
      {Trackbar::HighFrequency, 400, 400, 260, 400},
      {Trackbar::LowFrequency, 399, 399, 399, 400},
      {Trackbar::LowFrequency, 12, 12, 12, 400},
  };
  for (const auto& m : moves) {
    EXPECT_EQ(a->slide(m.moved, m.position, shape_of(a->settings()), win), m.shown) << m.position;
    EXPECT_EQ(a->settings().low_frequency, m.low) << m.position;
    EXPECT_EQ(a->settings().high_frequency, m.high) << m.position;
  }
}

TEST(Changes, HeightTrackbarSizesTheWindowInPlaceThenUpdates) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win, 1024, [](AnalyzerSettings& s) { floating(s, 120, 64); });
  const size_t before = win.resized.size();
  EXPECT_EQ(a->slide(Trackbar::WindowHeight, 90, shape_of(a->settings()), win), 90);
  ASSERT_GE(win.resized.size(), before + 1);
  EXPECT_EQ(win.resized[before].width(), 120);
  EXPECT_EQ(win.resized[before].height(), 90);
  EXPECT_FALSE(win.resize_moved[before]);
  EXPECT_EQ(a->geometry().H, 84);
  // The four shaping trackbars come with every move.
  a->slide(Trackbar::BarShape, 0, BarShape{20, 5, 3, 4}, win);
  EXPECT_EQ(a->settings().falloff, 20);
  EXPECT_EQ(a->geometry().w, 5);
  EXPECT_EQ(a->geometry().g, 3);
  EXPECT_EQ(a->geometry().ys, 4);
}

TEST(Changes, NewBackgroundOrEffectStartsOnAClearPicture) {
  FakeWindow win;
  for (Choice choice : {Choice::Background, Choice::Effect}) {
    auto a = started(ModuleKind::Mono, win);
    a->buffer()[5] = 0x123456;
    a->choose(choice, 1, win);
    EXPECT_EQ(a->pixel(0, 5), 0u);
    EXPECT_EQ(a->chosen(choice), 1);
  }
}
