// Hostile settings and tables: every combination keeps bars inside the arrays, pixels inside the
// buffer and table indexes in range (the sanitizer build checks the memory side).
#include <random>

#include "fixture.h"

namespace {
// Refills both channels with random bytes before each frame, so levels can jump across the whole 0
// to 255 range from one frame to the next. The caller owns the generator: a fixed seed repeats the
// same frames, and successive calls continue the sequence.
void render_frames(Analyzer& a, std::mt19937& rng, int frames) {
  Spectrum sp;
  for (int f = 0; f < frames; ++f) {
    for (auto& ch : sp.data)
      for (auto& v : ch) v = static_cast<uint8_t>(rng());
    // The cast comes before the subtraction because rng() is unsigned, where 0 - 1 would wrap to a
    // huge value. The argument runs from -1 to 3.
    a.render(sp.data, static_cast<int>(rng() % 5) - 1);
  }
}

// Expects the buffer to have been zero before the frames were drawn, since a pixel left from an
// earlier, larger geometry would count as a stray write. A failed ASSERT leaves only this
// function, so a caller's loop goes on to its next case.
void expect_bounded(const Analyzer& a) {
  const Geometry& g = a.geometry();
  ASSERT_LE(g.N, kBarCapacity);
  ASSERT_GE(g.N, 0);
  ASSERT_GE(g.w, 1);
  ASSERT_LE(g.D, a.row_length());
  ASSERT_LE(g.H, kMaxDrawHeight);
  if (g.N > 0) {
    // The last bar needs no spacing after it, so it counts with its width w and not the pitch p.
    // With D = 20, w = 3 and p = 4, five bars end at 4 * 4 + 3 = 19.
    ASSERT_LE((g.N - 1) * g.p + g.w, g.D);
  }
  // Nothing outside the drawing area is ever written.
  for (int r = 0; r < kBufferRows; ++r)
    for (int x = (r < g.H ? g.D : 0); x < a.row_length(); ++x) ASSERT_EQ(a.pixel(r, x), 0u) << r << "," << x;
}
}  // namespace

TEST(Limits, WideFloatingWindowWithNarrowBarsStaysInsideArraysAndRow) {
  FakeWindow win;
  auto a = started(ModuleKind::Mono, win, 1920, [](AnalyzerSettings& s) {
    floating(s, 16384, 258);  // far wider than the 1920-pixel buffer row
    s.bar_width = 1;
    s.x_spacing = 0;
    s.high_frequency = 575;
  });
  const Geometry& g = a->geometry();
  // The window alone would give 16384 - 6 = 16378 pixels; the buffer row is the tighter limit.
  EXPECT_EQ(g.D, 1920);
  EXPECT_LE(g.N, kBarCapacity);
  EXPECT_EQ(g.N * g.p, 1920) << "bars widened so the row is still filled";
  std::mt19937 rng(3);
  for (int effect = 0; effect < kEffectCount; ++effect) {
    a->settings().effect = effect;
    a->settings().background = effect % 5;
    a->update_geometry(win);
    // Clearing after the geometry update ties a stray pixel to the current effect rather than to
    // the one before it.
    a->clear_buffer();
    render_frames(*a, rng, 12);
    expect_bounded(*a);
  }
}

TEST(Limits, StereoWideScreenAndEveryEffect) {
  FakeWindow win;
  win.f.screen_width = 4000;  // the screen grew after the buffer was made
  auto a = started(ModuleKind::Stereo, win, 1280, [](AnalyzerSettings& s) {
    s.attach_to = 1;
    s.bar_width = 1;
    s.x_spacing = 0;
    s.low_frequency = 0;
    s.high_frequency = 575;
  });
  // The drawing width has to follow the 1280-pixel buffer row, not the 4000-pixel screen.
  EXPECT_EQ(a->geometry().D, 1280);
  std::mt19937 rng(4);
  for (int effect = 0; effect < kEffectCount; ++effect) {
    a->settings().effect = effect;
    a->update_geometry(win);
    a->clear_buffer();
    render_frames(*a, rng, 6);
    expect_bounded(*a);
  }
}

// Every height, spacing and effect over tiny and odd widths, bars narrow and wide, with level
// tables far outside 0..255 and degenerate bin ranges.
TEST(Limits, SweepOfHostileGeometries) {
  // One generator serves both module kinds, so Stereo runs through other settings than Mono, yet a
  // failing round comes back on the next run.
  std::mt19937 rng(11);
  FakeWindow win;
  win.f.player = Rect{0, 0, 5, 116};  // a player window narrower than the borders
  for (ModuleKind kind : {ModuleKind::Mono, ModuleKind::Stereo}) {
    auto a = started(kind, win, 48);
    for (int round = 0; round < 400; ++round) {
      AnalyzerSettings& s = a->settings();
      // Values run from 0 to 3, and in each seventh round from -3 to 0, so both sides of the
      // loader's range are reached. The settings are written directly and skip the clamping done
      // by load_profile.
      s.attach_to = static_cast<int>(rng() % 4) - (round % 7 == 0 ? 3 : 0);
      s.location = static_cast<int>(rng() % 2);
      s.window_width = static_cast<int>(rng() % 80);
      s.window_height = static_cast<int>(rng() % 300);
      s.bar_width = static_cast<int>(rng() % 20) - 2;
      s.x_spacing = static_cast<int>(rng() % 14) - 2;
      s.y_spacing = static_cast<int>(rng() % 10) - 1;
      // The two bins are drawn independently from -10 to 589, so the low one may equal or exceed
      // the high one.
      s.high_frequency = static_cast<int>(rng() % 600) - 10;
      s.low_frequency = static_cast<int>(rng() % 600) - 10;
      s.effect = static_cast<int>(rng() % 10);
      s.background = static_cast<int>(rng() % 6);
      s.bar_colour_style = static_cast<int>(rng() % 6);
      s.peak_colour_style = static_cast<int>(rng() % 4);
      s.peak_effect = static_cast<int>(rng() % 7);
      s.peak_change = static_cast<int>(rng() % 256);
      s.level_base = static_cast<int>(rng() % 3);
      s.falloff = static_cast<int>(rng() % 76);
      s.reverse_left = rng() & 1;
      s.reverse_right = rng() & 1;
      // The cast spans the full 32-bit range, negative values included, so rendering cannot lean
      // on the 0 to 255 clamp applied when a profile is loaded.
      for (auto& v : a->tables().bar_level) v = static_cast<int32_t>(rng());
      for (auto& v : a->tables().flash_level) v = static_cast<int32_t>(rng());
      a->update_geometry(win);
      a->rebuild_column_tables();
      a->rebuild_peak_tables();
      if (round % 5 == 0) a->random_column_tables();
      a->clear_buffer();
      render_frames(*a, rng, 3);
      expect_bounded(*a);
    }
  }
}

TEST(Limits, ReflectionWavesWithOneOrNoBars) {
  FakeWindow win;
  for (int width : {6, 7, 9}) {  // D = 0, 1, 3: no bar or one bar
    auto a = started(ModuleKind::Mono, win, 32, [](AnalyzerSettings& s) {
      floating(s, 24, 70);
      s.effect = kEffectReflectionWaves;
      s.bar_width = 3;
    });
    // The analyzer starts 24 pixels wide and is then shrunk, so the second geometry update has to
    // drop bars that the first one made. Nothing was drawn in between, so the buffer needs no
    // clearing.
    a->settings().window_width = width;
    a->update_geometry(win);
    std::mt19937 rng(width);
    render_frames(*a, rng, 5);
    expect_bounded(*a);
    EXPECT_LE(a->geometry().N, 1);
  }
}

TEST(Limits, LowBinNotBelowHighBin) {
  FakeWindow win;
  for (ModuleKind kind : {ModuleKind::Mono, ModuleKind::Stereo}) {
    auto a = started(kind, win, 512, [](AnalyzerSettings& s) {
      // Equal bins leave an empty range. load_profile would move the low bin to 299; here the
      // geometry itself must still produce bars.
      s.low_frequency = 300;
      s.high_frequency = 300;
    });
    EXPECT_GT(a->geometry().N, 0);
    std::mt19937 rng(5);
    render_frames(*a, rng, 4);
    expect_bounded(*a);
  }
}

// The analyzer is never started, so each call has to return without touching the window or buffers
// that start would set up. For render and the table calls the check is simply that they come back.
TEST(Limits, NothingRendersWhileStopped) {
  Analyzer a;
  Spectrum sp;
  sp.fill(255);
  a.render(sp.data, 2);
  FakeWindow win;
  a.update_geometry(win);
  EXPECT_TRUE(win.placed.empty());
  a.rebuild_column_tables();
  a.clear_buffer();
  EXPECT_EQ(a.geometry().N, 0);
}
