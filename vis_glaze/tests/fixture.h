#pragma once
// A fake analyzer window that records what the geometry update asks of it, and helpers that
// start an analyzer with chosen settings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "vis_glaze/analyzer.h"

struct FakeWindow : AnalyzerWindow {
  WindowFacts f{1024, 768, Rect{100, 200, 375, 316}, Rect{100, 316, 375, 380}};
  std::vector<Rect> placed, resized;
  std::vector<bool> resize_moved;  // per resize: whether it also moved the window
  int repaints = 0;
  WindowFacts facts() override { return f; }
  void place(const Rect& r) override {
    placed.push_back(r);
    f.analyzer = r;
  }
  void resize(const Rect& r, bool move) override {
    resized.push_back(r);
    resize_moved.push_back(move);
    f.analyzer = move ? r : rect_at(f.analyzer.left, f.analyzer.top, r.width(), r.height());
  }
  void repaint() override { ++repaints; }
};

struct Spectrum {
  uint8_t data[2][kSpectrumBins] = {};
  void fill(int value) { std::memset(data, value, sizeof data); }
};

// An analyzer started as `kind` with a screen row of `row_length` pixels, and the built-in
// defaults with the given changes loaded as a profile is.
inline std::unique_ptr<Analyzer> started(ModuleKind kind, FakeWindow& win, int row_length = 1024,
                                         void (*tweak)(AnalyzerSettings&) = nullptr) {
  auto a = std::make_unique<Analyzer>();
  a->start(kind, row_length);
  a->apply_defaults();
  if (tweak) tweak(a->settings());
  a->profile_loaded(&win);
  return a;
}

// What the Analyzer page's four shaping trackbars show for these settings.
inline BarShape shape_of(const AnalyzerSettings& s) { return {s.falloff, s.bar_width, s.x_spacing, s.y_spacing}; }

// A floating window of the given outer size (3-pixel borders all round).
inline void floating(AnalyzerSettings& s, int width, int height) {
  s.attach_to = 2;
  s.window_width = width;
  s.window_height = height;
}
