// The profile data file ("vis_glaze.dat") as the analyzer reads it, and a few frames drawn with
// whatever tables it yields: the reader stays inside the bytes, keeps level values in 0..255,
// changes nothing on an error, and the drawing stays inside its buffer whatever the colours and
// levels are.
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/testing/fuzz_support.h"
#include "vis_glaze/analyzer.h"
#include "vis_glaze/profiles.h"

namespace {

struct NoWindow : AnalyzerWindow {
  WindowFacts facts() override { return WindowFacts{320, 240, Rect{0, 0, 275, 116}, Rect{}}; }
  void place(const Rect&) override {}
  void resize(const Rect&, bool) override {}
  void repaint() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Analyzer> analyzer = [] {
    auto a = std::make_unique<Analyzer>();
    a->start(ModuleKind::Mono, 320);
    return a;
  }();
  for (int k = 1; k <= 3; ++k) {
    FuzzFile file(data, size);
    if (!file.get()) return 0;
    ProfileTables t = default_tables();
    const ProfileTables before = t;
    const int r = read_profile_record(file.get(), k, t);
    FUZZ_CHECK(r >= 0 && r <= 3);
    if (r != 0) {
      FUZZ_CHECK(std::memcmp(&t, &before, sizeof t) == 0);
      continue;
    }
    for (int i = 0; i < 256; ++i) {
      FUZZ_CHECK(t.bar_level[i] >= 0 && t.bar_level[i] <= 255);
      FUZZ_CHECK(t.flash_level[i] >= 0 && t.flash_level[i] <= 255);
    }
    // Draw with the tables read and with settings taken from the bytes too, as a profile's section
    // could hold them: any integers, pulled into the ranges the settings file is clamped to (the
    // style keys have none, so any value reaches the analyzer).
    Analyzer& a = *analyzer;
    a.tables() = t;
    NoWindow window;
    size_t next = 0;
    auto raw = [&] {
      uint32_t v = 0;
      for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(data[(next * 4 + static_cast<size_t>(b)) % size]) << (8 * b);
      ++next;
      return static_cast<int>(v);
    };
    AnalyzerSettings& s = a.settings();
    for (const SettingRange& r : kRangedSettings) s.*r.member = raw();
    for (int AnalyzerSettings::*field : {&AnalyzerSettings::level_base, &AnalyzerSettings::background,
                                         &AnalyzerSettings::bar_colour_style, &AnalyzerSettings::peak_colour_style,
                                         &AnalyzerSettings::effect, &AnalyzerSettings::peak_effect})
      s.*field = raw();
    clamp_settings(s);
    a.profile_loaded(&window);
    uint8_t spectrum[2][kSpectrumBins];
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kSpectrumBins; ++i) spectrum[c][i] = data[(c * kSpectrumBins + i) % size];
    for (int frame = 0; frame < 3; ++frame) a.render(spectrum, 2);
  }
  return 0;
}
