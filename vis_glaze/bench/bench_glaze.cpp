// Frame cost of the analyzer: analysis, background and drawing effect into the pixel buffer
// (the copy to the window excluded), 1920 pixels x 255 rows, against a plain clear and copy of
// the same buffer as the memory floor. Also counts allocations made while frames are drawn.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "vis_glaze/analyzer.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replaced global allocation functions count every allocation; they pair with each other,
// which the compiler cannot see through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kWidth = 1920;
constexpr int kFrames = 64;

struct ScreenWindow : AnalyzerWindow {
  WindowFacts facts() override { return WindowFacts{kWidth, 1080, Rect{0, 0, 275, 116}, Rect{}}; }
  void place(const Rect&) override {}
  void resize(const Rect&, bool) override {}
  void repaint() override {}
};

// A set of loud, moving spectra: a falling slope with a wandering bump and some noise.
const std::vector<std::array<std::array<uint8_t, kSpectrumBins>, 2>>& spectra() {
  static const auto s = [] {
    std::vector<std::array<std::array<uint8_t, kSpectrumBins>, 2>> v(kFrames);
    unsigned seed = 12345;
    for (int f = 0; f < kFrames; ++f)
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < kSpectrumBins; ++k) {
          seed = seed * 1103515245u + 12345u;
          const double bump = 120.0 * std::exp(-std::pow((k - 40.0 - 5.0 * f) / 30.0, 2));
          const double level = 200.0 * std::exp(-k / 150.0) + bump + static_cast<double>((seed >> 16) % 40);
          v[f][c][k] = static_cast<uint8_t>(std::min(255.0, level));
        }
    return v;
  }();
  return s;
}

void BM_Render(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  const int bar_width = static_cast<int>(state.range(1));
  const int background = static_cast<int>(state.range(2));
  auto a = std::make_unique<Analyzer>();
  ScreenWindow win;
  // With one-pixel bars the mono module runs out of bins (576) and widens its bars; the stereo
  // module draws 960 one-pixel bars, the most work a frame can have.
  const ModuleKind kind = bar_width == 1 ? ModuleKind::Stereo : ModuleKind::Mono;
  a->start(kind, kWidth);
  a->apply_defaults();
  AnalyzerSettings& s = a->settings();
  s.attach_to = 1;          // the screen's width: D = 1920
  s.window_height = 258;    // H = 255
  s.bar_width = bar_width;
  s.high_frequency = 575;   // enough bins for every bar
  s.effect = effect;
  s.background = background;
  a->update_geometry(win);
  a->rebuild_column_tables();
  a->rebuild_peak_tables();
  const auto& sp = spectra();
  int f = 0;
  for (int warm = 0; warm < kFrames; ++warm) a->render(reinterpret_cast<const uint8_t(*)[kSpectrumBins]>(sp[warm].data()), 2);
  const long before = g_allocations.load();
  for (auto _ : state) {
    a->render(reinterpret_cast<const uint8_t(*)[kSpectrumBins]>(sp[f].data()), 2);
    benchmark::DoNotOptimize(a->buffer());
    f = (f + 1) % kFrames;
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
  state.counters["bars"] = a->geometry().N;
  state.counters["D"] = a->geometry().D;
  state.counters["H"] = a->geometry().H;
  static const char* kNames[kEffectCount] = {"None", "Mirror", "Reflection", "Shadow", "DoubleShadow", "Smoke",
                                             "ReflectionWaves", "FadeShadow"};
  static const char* kBackgrounds[kBackgroundCount] = {"Black", "Flash", "Solid", "Grid", "FlashGrid"};
  state.SetLabel(std::string(kNames[effect]) + " w" + std::to_string(a->geometry().w) + " " +
                 kBackgrounds[background] + (kind == ModuleKind::Stereo ? " stereo" : " mono"));
}

// The memory floor: clear the whole buffer and copy it once, as much memory traffic as a
// frame that touches every pixel.
void BM_FloorMemsetMemcpy(benchmark::State& state) {
  std::vector<uint32_t> buffer(static_cast<size_t>(kWidth) * kBufferRows), copy(buffer.size());
  int v = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    std::memset(buffer.data(), v++ & 0xFF, buffer.size() * sizeof(uint32_t));
    std::memcpy(copy.data(), buffer.data(), buffer.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  // The same counters as the frame benchmarks (the CSV report needs one set of columns).
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
  state.counters["bars"] = 0;
  state.counters["D"] = kWidth;
  state.counters["H"] = kBufferRows;
  state.SetLabel("memset + memcpy 1920 x 258 x 4 bytes");
}

void effect_args(benchmark::internal::Benchmark* b) {
  for (int w : {1, 3})
    for (int e = 0; e < kEffectCount; ++e) b->Args({e, w, 0});
  // Backgrounds that fill the whole picture, with the default effect.
  for (int w : {1, 3})
    for (int bg : {1, 3, 4}) b->Args({kEffectFadeShadow, w, bg});
}

}  // namespace

BENCHMARK(BM_FloorMemsetMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)->Apply(effect_args)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
