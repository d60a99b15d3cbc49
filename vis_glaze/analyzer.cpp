#include "analyzer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "colour_channels.h"

namespace {
// Without it, rounding could leave a product such as (H - 1) * q1 just under 255, and truncation
// would then give 254.
constexpr float kRowLevelBias = 0.0035f;  // added to q1 when a bar row's level is computed
// Subtracted from q1 so that a level lying exactly on a row does not truncate to the row before:
// with H = 52, q1 is 5 and level 255 gives 255 / 4.9999 = 51.001, row 51.
constexpr float kPeakRowBias = 9.999999747e-5f;

// A setting's value when it names an entry of a list of `count`, else the list's first entry.
int listed(int value, int count) { return value >= 0 && value < count ? value : 0; }

// The bar colour styles, by `BarStyle`: the bar ramp index of a row whose level is v in a bar of
// level L (`bottom` stands in for level 0 where a style divides by it), and the draw (random mod
// the style count) that picks the style in the random rebuild.
struct BarStyleRow {
  int random_draw;
  int (*colour)(int L, int v, int bottom);
};
int elevator_colour(int L, int v, int bottom) {
  const int c = L * L / 255;  // the bright band's height
  const int vv = v == 0 ? bottom : v;
  if (c <= 0) return vv;
  if (vv <= c) return vv * 255 / c;
  return L < 127 ? ((L - vv) * 255) / (L - c) : ((2 * c + 1 - vv) * 255) / c;
}
constexpr BarStyleRow kBarStyles[] = {
    // Classic: the ramp up to the bar's own height.
    {3, [](int, int v, int) { return v; }},
    // Fire: the whole ramp in every bar.
    {2, [](int L, int v, int bottom) { return ((v == 0 ? bottom : v) * 255) / L; }},
    // Solid Lines: the colour of the bar's level.
    {1, [](int L, int, int) { return L; }},
    // Winamp Fire: 255 at the bar's level, one entry lower per level below.
    {0, [](int L, int v, int) { return v - 1 - L; }},
    // Elevator: a bright band at L x L / 255, falling off above.
    {4, elevator_colour},
};
static_assert(std::size(kBarStyles) == kBarStyleCount, "one row per bar colour style");
// The style each draw of the random rebuild picks.
constexpr std::array<int, kBarStyleCount> kStyleOfDraw = [] {
  std::array<int, kBarStyleCount> style{};
  for (int s = 0; s < kBarStyleCount; ++s) style[kBarStyles[s].random_draw] = s;
  return style;
}();

// The peak colour styles, by `PeakStyle`: the peak ramp index of motion entry m at fade f (255 on
// the frame a peak is set, 0 at its last step).
using PeakColour = int (*)(int m, int f);
constexpr PeakColour kPeakStyles[] = {
    /* Fade */ [](int, int f) { return f; },
    /* Level */ [](int m, int) { return m; },
    /* Level & Fade */
    [](int m, int f) {
      return m == 0 ? 0 : m - static_cast<int>(static_cast<float>(255 - f) / (255.0f / static_cast<float>(m)));
    },
};
static_assert(std::size(kPeakStyles) == kPeakStyleCount, "one row per peak colour style");

// The backgrounds, by `Background`: the routine under a plain, a mirrored and a reflected
// drawing effect, and under Reflection Waves with bars spaced apart.
struct BackgroundForms {
  BackgroundRoutine plain, mirror, reflection, spaced_waves;
};
constexpr BackgroundForms kBackgrounds[] = {
    {BackgroundRoutine::Black, BackgroundRoutine::Black, BackgroundRoutine::Black, BackgroundRoutine::Black},
    {BackgroundRoutine::Flash, BackgroundRoutine::Flash, BackgroundRoutine::Flash, BackgroundRoutine::Flash},
    {BackgroundRoutine::Solid, BackgroundRoutine::Solid, BackgroundRoutine::Solid, BackgroundRoutine::Solid},
    {BackgroundRoutine::Grid, BackgroundRoutine::GridMirror, BackgroundRoutine::GridReflection,
     BackgroundRoutine::Black},
    {BackgroundRoutine::FlashGrid, BackgroundRoutine::FlashGridMirror, BackgroundRoutine::FlashGridReflection,
     BackgroundRoutine::Black},
};
static_assert(std::size(kBackgrounds) == kBackgroundCount, "one row per background");

// The setting each button group of the configuration pages picks.
int AnalyzerSettings::*setting_of(Choice choice) {
  switch (choice) {
    case Choice::BarStyle: return &AnalyzerSettings::bar_colour_style;
    case Choice::PeakStyle: return &AnalyzerSettings::peak_colour_style;
    case Choice::PeakMotion: return &AnalyzerSettings::peak_effect;
    case Choice::Background: return &AnalyzerSettings::background;
    case Choice::Effect: return &AnalyzerSettings::effect;
    case Choice::AttachTo: return &AnalyzerSettings::attach_to;
    case Choice::Location: return &AnalyzerSettings::location;
    case Choice::LevelBase: return &AnalyzerSettings::level_base;
  }
  return &AnalyzerSettings::level_base;  // not reached: every choice is listed
}
}  // namespace

Analyzer::Analyzer() {
  tables_ = default_tables();
  // Until settings are applied the routines are the plainest ones.
  background_ = BackgroundRoutine::Black;
  bar_style_ = kBarClassic;
  peak_style_ = kPeakFade;
  motion_builder_ = kMotionNormal;
  average_base_ = false;
}

// Replaces only the settings and level tables. Geometry, routines and colour tables keep their old
// values until profile_loaded or update_geometry runs.
void Analyzer::apply_defaults() {
  settings_ = default_settings();
  tables_ = default_tables();
}

// Leaves the geometry at its defaults, so update_geometry has to follow before bars have a size.
// The buffer gets its full size here, and later height or width changes never reallocate it;
// update_geometry limits the drawing width to row_length_ for that reason.
void Analyzer::start(ModuleKind kind, int row_length) {
  kind_ = kind;
  row_length_ = clamp_int(row_length, 1, kMaxRowLength);
  buffer_.assign(static_cast<size_t>(row_length_) * kBufferRows, 0u);
  for (auto& t : column_) t.fill(0);
  for (auto& t : peak_colour_) t.fill(0);
  tables_exist_ = true;
  bar_.fill(0);
  peak_.fill(0);
  counter_.fill(0);
  origin_.fill(0);
  // A module started again in the same loaded library must be placed and sized anew.
  remembered_[static_cast<int>(kind)] = RememberedGeometry{};
  geo_ = Geometry{};
  running_ = true;
}

// Clearing tables_exist_ makes the column table builders return early, and the empty buffer makes
// draw_background do the same.
void Analyzer::stop() {
  running_ = false;
  tables_exist_ = false;
  buffer_.clear();
  buffer_.shrink_to_fit();
  row_length_ = 0;
  geo_ = Geometry{};
}

void Analyzer::clear_buffer() {
  if (!buffer_.empty()) std::memset(buffer_.data(), 0, buffer_.size() * sizeof(uint32_t));
}

// rows_ is a count of rows (0 to H) and prow_ an index of one row (0 to H - 1), hence the two
// divisors. With H = 51, level 255 gives 51 rows but row index 50.
void Analyzer::compute_rows() {
  for (int L = 0; L < 256; ++L) {
    rows_[L] = clamp_int(static_cast<int>(static_cast<float>(L) / geo_.s), 0, geo_.H);
    prow_[L] = clamp_int(static_cast<int>(L / geo_.q2), 0, std::max(0, geo_.H - 1));
  }
}

void Analyzer::update_geometry(AnalyzerWindow& window) {
  if (!running_) return;
  // What was last applied, kept per module kind. Each step below compares with it, so a call with
  // unchanged settings neither moves the window nor clears the picture.
  RememberedGeometry& m = remembered_[static_cast<int>(kind_)];
  const AnalyzerSettings& st = settings_;
  WindowFacts facts = window.facts();

  // Width and borders; the window is placed only when its docking changed.
  using S = AnalyzerSettings;
  const int attach = ranged_value(st, &S::attach_to);
  const int location = ranged_value(st, &S::location);
  const int Hw = ranged_value(st, &S::window_height);
  Geometry g = geo_;
  g.W = window_width_for(attach, facts.player, facts.screen_width, st.window_width);
  g.borders = borders_for(attach, location);
  if (attach != m.attach_to || location != m.location) {
    m.attach_to = attach;
    m.location = location;
    // A height change below keeps the window where this placement puts it.
    facts.analyzer = placement_rect(attach, location, facts.player, facts.screen_height, g.W, Hw, st.x_position,
                                    st.y_position);
    window.place(facts.analyzer);
  }

  // Drawing area and the bars that fit it.
  g.H = clamp_int(Hw - g.borders.top - g.borders.bottom, 2, kMaxDrawHeight);
  // The picture can never be wider than a buffer row.
  g.D = clamp_int(g.W - g.borders.left - g.borders.right, 0, row_length_);
  g.g = ranged_value(st, &S::x_spacing);
  g.ys = ranged_value(st, &S::y_spacing);
  g.w = ranged_value(st, &S::bar_width);
  // The last bar needs no gap after it, so one gap is added to the width: D = 99, w = 3, g = 1
  // gives 100 / 4 = 25 bars, where 99 / 4 would give 24.
  g.N = (g.D + g.g) / (g.w + g.g);

  // Level scales: levels per row for bars and for peaks.
  g.q1 = 255.0 / (g.H - 1);
  // H was clamped to at least 2 above, so the division by H - 1 is never by zero.
  g.q2 = g.q1 - static_cast<double>(kPeakRowBias);
  g.s = 255.0f / static_cast<float>(g.H);

  // Bar count limits: no more bars than bins, and no more than the arrays hold; fewer bars
  // grow wider to fill the drawing width.
  const int hi = ranged_value(st, &S::high_frequency);
  const int lo = clamp_int(st.low_frequency, 0, hi - 1);
  // Spreads n bars over the width. If more than one bar's width is left over, the bars grow by a
  // pixel and the count is worked out again, so it can end below n. With D = 100, g = 1, n = 30: w
  // = 70 / 30 = 2 uses 90 pixels, less than 98, so w becomes 3 and N = 101 / 4 = 25.
  auto widen_to = [&](int n) {
    g.N = n;
    if (g.N <= 0) return;
    g.w = (g.D - g.N * g.g) / g.N;
    if ((g.g + g.w) * g.N < g.D - g.w) {
      g.w = g.w + 1;
      if (g.w + g.g > 0) g.N = (g.D + g.g) / (g.w + g.g);
    }
  };
  if (kind_ == ModuleKind::Mono) {
    if (hi - lo + 1 < g.N) widen_to(hi - lo + 1);
  } else {
    // Each half shows the range once, so the limit applies per half: with hi - lo = 50 and N =
    // 120, 50 is below 60 and the count is cut to 100.
    if (hi - lo < g.N / 2) widen_to(2 * (hi - lo));
  }
  if (g.N > kBarCapacity) widen_to(kBarCapacity);
  // Whatever the rules gave, every bar lies inside the drawing width and the arrays.
  g.w = std::max(1, g.w);
  g.N = clamp_int(g.N, 0, std::min(kBarCapacity, (g.D + g.g) / (g.w + g.g)));

  // Pitch and bins per bar; each stereo half walks its bins up or, reversed, down.
  g.p = g.w + g.g;
  if (kind_ == ModuleKind::Mono) {
    g.b = g.N > 0 ? static_cast<float>(hi - lo + 1) / static_cast<float>(g.N) : 0.0f;
  } else {
    // With an odd count the right half gets the extra bar, and both halves use its bins per bar.
    // 25 bars over 130 bins give 12 left and 13 right at 10 bins each, so the left half covers 120
    // bins.
    const int right_bars = g.N - g.N / 2;
    g.b = right_bars > 0 ? static_cast<float>(hi - lo) / static_cast<float>(right_bars) : 0.0f;
    // One bar's bins below the top, so that the first bar of a reversed side ends at hi: hi = 130
    // and b = 10 start at 120.
    const float from_top = static_cast<float>(hi - static_cast<int>(g.b));
    // A reversed side walks down from the top of the range.
    const auto walk = [&](bool reverse, float& step, float& start) {
      step = reverse ? -g.b : g.b;
      start = reverse ? from_top : static_cast<float>(lo);
    };
    walk(st.reverse_left, g.left_step, g.left_start);
    walk(st.reverse_right, g.right_step, g.right_start);
  }
  // Must be stored before the steps below: compute_rows and the table builders read geo_, not the
  // local copy.
  geo_ = g;
  compute_rows();
  // The routines follow the settings before any table is rebuilt below, so a rebuild never uses
  // the style or motion of the previous settings (on a first start the bars would otherwise keep
  // the plain colour style whatever the profile says).
  select_routines();

  // What the new geometry makes stale: a new height needs new column tables, a clear picture and
  // a window of the new size; a new peak change new peak tables; new bar sizes a clear picture.
  if (g.H != m.height) {
    // A row's level depends on H, so the column tables are rebuilt, and pixels drawn for the old
    // height are wiped.
    m.height = g.H;
    rebuild_column_tables();
    clear_buffer();
    window.resize(height_change_rect(attach, location, facts.player, facts.screen_height, g.W, Hw, facts.analyzer),
                  height_change_moves(attach, location));
  }
  // 8. Peak change.
  if (st.peak_change != m.peak_change) {
    // The peak paths and their lengths are built from peak_change, so both peak tables depend on
    // it.
    m.peak_change = st.peak_change;
    rebuild_peak_tables();
  }
  // 9. Spacing.
  if (g.w != m.bar_width || g.g != m.x_spacing || g.ys != m.y_spacing) {
    m.bar_width = g.w;
    m.x_spacing = g.g;
    m.y_spacing = g.ys;
    // Grid backgrounds paint only the bar slots on every ys-th row, so pixels from the old spacing
    // would stay visible in the new gaps.
    clear_buffer();
  }
  // Level base, and a fresh start for the peaks without motion and for the effects' trails.
  average_base_ = st.level_base == 1;
  // With peak_change 0, peak_step no longer writes peak_, so marks still standing would freeze
  // where they are unless zeroed here.
  if (st.peak_change == 0) peak_.fill(0);
  state1_.fill(0);
  state2_.fill(0);
  select_routines();
}

void Analyzer::select_routines() {
  const AnalyzerSettings& st = settings_;
  effect_ = listed(st.effect, kEffectCount);
  const BackgroundForms& forms = kBackgrounds[listed(st.background, kBackgroundCount)];
  switch (effect_) {
    case kEffectMirror: background_ = forms.mirror; break;
    case kEffectReflection: background_ = forms.reflection; break;
    case kEffectReflectionWaves: background_ = st.x_spacing != 0 ? forms.spaced_waves : forms.reflection; break;
    default: background_ = forms.plain; break;
  }
  bar_style_ = listed(st.bar_colour_style, kBarStyleCount);
  peak_style_ = listed(st.peak_colour_style, kPeakStyleCount);
  motion_builder_ = listed(st.peak_effect, kPeakMotionCount);
}

// Rebuilds both tables even after update_geometry, which does so only when height or peak change
// differ; a profile that changes just a colour style would otherwise keep the old colours. Without
// a running module or a window, only the level tables are clamped.
void Analyzer::profile_loaded(AnalyzerWindow* window) {
  clamp_level_table(tables_.bar_level);
  clamp_level_table(tables_.flash_level);
  if (!running_ || !window) return;
  update_geometry(*window);
  rebuild_column_tables();
  rebuild_peak_tables();
  clear_buffer();
  window->repaint();
}

// Only lowers counters, so a shorter hold takes effect at once instead of after the old count has
// run out.
void Analyzer::lower_peak_counters(int peak_change) {
  for (int32_t& c : counter_)
    if (c > peak_change) c = peak_change;
}

// ---------------------------------------------------------------- a user's changes

void Analyzer::choose(Choice choice, int value, AnalyzerWindow& window) {
  // A new background or drawing effect starts on a clear picture.
  if (choice == Choice::Background || choice == Choice::Effect) clear_buffer();
  settings_.*setting_of(choice) = value;
  switch (choice) {
    case Choice::BarStyle:  // the column tables take the new style at once; the geometry stays
      select_routines();
      rebuild_column_tables();
      return;
    case Choice::PeakStyle:
      select_routines();
      rebuild_peak_tables();
      return;
    case Choice::PeakMotion:  // the motion is built anew even when the geometry did not change
      update_geometry(window);
      select_routines();
      rebuild_peak_tables();
      return;
    default: update_geometry(window); return;
  }
}

int Analyzer::chosen(Choice choice) const {
  switch (choice) {
    case Choice::BarStyle: return bar_style_;
    case Choice::PeakStyle: return peak_style_;
    default: return settings_.*setting_of(choice);
  }
}

void Analyzer::set_reverse(bool left, bool right, AnalyzerWindow& window) {
  settings_.reverse_left = left;
  settings_.reverse_right = right;
  update_geometry(window);
}

int Analyzer::slide(Trackbar moved, int position, const BarShape& shape, AnalyzerWindow& window) {
  AnalyzerSettings& s = settings_;
  s.falloff = shape.falloff;
  s.bar_width = shape.bar_width;
  s.x_spacing = shape.x_spacing;
  s.y_spacing = shape.y_spacing;
  int shown = position;
  switch (moved) {
    case Trackbar::PeakChange:
      s.peak_change = position;
      lower_peak_counters(position);
      break;
    case Trackbar::HighFrequency:
      s.high_frequency = position;
      if (s.low_frequency >= s.high_frequency) shown = s.high_frequency = s.low_frequency + 1;
      break;
    case Trackbar::LowFrequency:
      s.low_frequency = position;
      if (s.low_frequency >= s.high_frequency) shown = s.low_frequency = s.high_frequency - 1;
      break;
    case Trackbar::WindowHeight:
      s.window_height = position;
      resize_for_height(window);
      break;
    case Trackbar::BarShape: break;
  }
  update_geometry(window);
  return shown;
}

void Analyzer::resize_for_height(AnalyzerWindow& window) {
  if (!running_) return;
  window.resize(rect_at(0, 0, geo_.W, ranged_value(settings_, &AnalyzerSettings::window_height)), false);
  update_geometry(window);
}

// ---------------------------------------------------------------- colour tables

int Analyzer::column_style(int style, int L, int v) const {
  return kBarStyles[style].colour(L, v, 255 / geo_.H);
}

// Fills column_[L][r] for the rows a bar of level L covers, turning row r back into a level with r
// * q. It needs current geometry and bar style, so update_geometry sets both first.
void Analyzer::rebuild_column_tables() {
  if (!tables_exist_) return;
  const double q = geo_.q1 + static_cast<double>(kRowLevelBias);
  for (int L = 1; L < 256; ++L) {
    const int n = bar_rows(L);
    for (int r = 0; r < n; ++r) column_[L][r] = static_cast<uint8_t>(column_style(bar_style_, L, static_cast<int>(r * q)));
  }
}

void Analyzer::random_column_tables() {
  if (!tables_exist_) return;
  for (int L = 1; L < 256; ++L) {
    const int style = kStyleOfDraw[random_.next() % kBarStyleCount];
    const int n = bar_rows(L);
    for (int r = 0; r < n; ++r)
      column_[L][r] = static_cast<uint8_t>(column_style(style, L, static_cast<int>(r * geo_.q1)));
  }
}

// Builds, for each start level j, the path of a peak mark. peak_step counts down, so the start of
// the path sits at index n and its end at 0; hence time t is stored at n - t. No path may exceed
// index 255.
void Analyzer::build_motion() {
  const int PC = clamp_int(settings_.peak_change, 0, 255);
  // From 205 on, hold plus up to 51 movement steps could pass 255, so the hold is shortened to
  // make the path exactly 255 long. At 204, the longest is 204 + 51 = 255.
  const bool long_hold = PC >= 256 - 255 / 5;
  for (int j = 1; j < 256; ++j) {
    auto& e = motion_[j];
    int n = 0;
    int builder = motion_builder_;
    if (builder == kMotionFallRise) builder = (j & 1) ? kMotionFall : kMotionRise;
    switch (builder) {
      case kMotionFall:
      case kMotionRiseFall: {
        const int hold = long_hold ? 255 - j / 5 : PC;
        n = j / 5 + hold;
        if (builder == kMotionFall) {
          // With j = 100 and a hold of 10, n is 30: the mark stays at 100 up to t = 10, is at 95
          // at t = 11 and reaches 0 at t = 30.
          for (int t = 0; t <= n; ++t) e[n - t] = static_cast<int16_t>(t <= hold ? j : j - 5 * (t - hold));
        } else {
          float a = 0.0f;
          // The mark drifts up by almost 25 levels during the hold. With j = 100 and hold = 9 the
          // step is 2.5, so it stands at 122 when the fall starts and ends at 22.
          const float step = 25.0f / static_cast<float>(hold + 1);
          for (int t = 0; t <= hold; ++t) {
            e[n - t] = static_cast<int16_t>(std::min(255, static_cast<int>(static_cast<float>(j) + a)));
            a = a + step;
          }
          const int r = e[n - hold];
          for (int t = hold + 1; t <= n; ++t) e[n - t] = static_cast<int16_t>(std::max(0, r - 5 * (t - hold)));
        }
        break;
      }
      case kMotionRise: {
        const int hold = long_hold ? 255 - (255 - j) / 5 : PC;
        n = (255 - j) / 5 + hold;
        for (int t = 0; t <= n; ++t) e[n - t] = static_cast<int16_t>(t <= hold ? j : j + 5 * (t - hold));
        break;
      }
      case kMotionSparks: {
        // The random part is at most 55 and is added only below 200, so n stays within 254 there.
        n = PC >= 200 ? PC : PC + random_.next() % 56;
        const int third = n / 3;
        const int z = (third != 0 ? random_.next() % third : 0) + n / 2;
        const int d = 3 + random_.next() % 5;
        for (int k = z + 1; k <= n; ++k) e[k] = static_cast<int16_t>(j);
        // After the hold the mark climbs d levels per step and drops to 0 once past 255. With j =
        // 100, d = 5, z = 60, index 60 holds 105, index 30 holds 255 and index 29 holds 0.
        for (int k = z; k >= 0; --k) {
          const int v = j + d * (z - k + 1);
          e[k] = static_cast<int16_t>(v <= 255 ? v : 0);
        }
        break;
      }
      default:
        n = PC;
        for (int t = 0; t <= n; ++t) e[t] = static_cast<int16_t>(j);
        break;
    }
    motion_length_[j] = static_cast<int16_t>(clamp_int(n, 0, 255));
  }
}

void Analyzer::rebuild_peak_tables() {
  if (settings_.peak_change == 0) return;
  build_motion();
  if (!tables_exist_) return;
  for (int j = 1; j < 256; ++j) {
    const int n = motion_length_[j];
    for (int k = 0; k <= n; ++k) {
      const int m = motion_[j][k];
      const int f = n > 0 ? static_cast<int>(k * 255.0 / n) : 255;
      peak_colour_[j][k] = static_cast<uint8_t>(kPeakStyles[peak_style_](m, f));
    }
  }
}

// ---------------------------------------------------------------- analysis

int Analyzer::level_base(const uint8_t spectrum[2][kSpectrumBins], int lo, int hi, int first_channel,
                         int channels) const {
  // The range is half-open, lo to hi - 1, and clamping both ends keeps reads inside the spectrum.
  lo = clamp_int(lo, 0, kSpectrumBins);
  hi = clamp_int(hi, 0, kSpectrumBins);
  if (hi <= lo) return 0;  // an empty bin range has level 0 with either base
  if (average_base_) {
    int sum = 0;
    for (int c = first_channel; c < first_channel + channels; ++c)
      for (int k = lo; k < hi; ++k) sum += spectrum[c][k];
    return sum / ((hi - lo) * channels);
  }
  int top = 0;
  for (int c = first_channel; c < first_channel + channels; ++c)
    for (int k = lo; k < hi; ++k) top = std::max<int>(top, spectrum[c][k]);
  return top;
}

// While the count runs and the mark is above the bar, the mark follows the path of its origin
// level. When the count runs out or the bar catches up, a new path starts from the bar's current
// level.
void Analyzer::peak_step(int i) {
  const int c = counter_[i];
  counter_[i] = c - 1;
  if (c != 0 && peak_[i] > bar_[i]) {
    peak_[i] = motion_[origin_[i] & 0xFF][(c - 1) & 0xFF];
  } else {
    const int level = bar_[i];
    counter_[i] = motion_length_[level];
    if (settings_.peak_change != 0) {
      origin_[i] = static_cast<int16_t>(level);
      peak_[i] = motion_[level][counter_[i]];
    } else {
      origin_[i] = 0;
    }
  }
}

// A bar rises at once but sinks by at most falloff per call: from 200 with falloff 10, a new level
// of 150 gives 190 and 195 gives 195. peak_step comes last because it compares the mark with the
// new bar.
void Analyzer::analyze_bar(int i, int raw) {
  const int L = clamp_level(tables_.bar_level[raw]);
  int v = bar_[i] - settings_.falloff;
  if (L > v) v = L;
  bar_[i] = clamp_level(v);
  peak_step(i);
}

// Updates each bar and its peak and returns the average flash level, which draw_background uses to
// pick a colour.
int Analyzer::analyze(const uint8_t spectrum[2][kSpectrumBins], int channels) {
  const Geometry& g = geo_;
  if (g.N <= 0) return 0;
  int flash_sum = 0;
  if (kind_ == ModuleKind::Mono) {
    // The record may claim any channel count; the data hold two.
    const int nch = clamp_int(channels, 1, 2);
    float f = static_cast<float>(clamp_int(settings_.low_frequency, 0, 574));
    // f keeps its fraction, so uneven shares stay adjacent: b = 2.5 from bin 0 reads bins 0-1, 2-4
    // and 5-6.
    for (int i = 0; i < g.N; ++i) {
      const int raw = level_base(spectrum, static_cast<int>(f), static_cast<int>(f + g.b), 0, nch);
      flash_sum += clamp_level(tables_.flash_level[raw]);
      analyze_bar(i, raw);
      f = f + g.b;
    }
  } else {
    // Channel 0 feeds the left half and channel 1 the right, each with the start and signed step
    // set by update_geometry.
    const int half = g.N / 2;
    float f = g.left_start;
    for (int i = 0; i < half; ++i) {
      const int raw = level_base(spectrum, static_cast<int>(f), static_cast<int>(f + g.b), 0, 1);
      flash_sum += clamp_level(tables_.flash_level[raw]);
      analyze_bar(i, raw);
      f = f + g.left_step;
    }
    f = g.right_start;
    for (int i = half; i < g.N; ++i) {
      const int raw = level_base(spectrum, static_cast<int>(f), static_cast<int>(f + g.b), 1, 1);
      flash_sum += clamp_level(tables_.flash_level[raw]);
      analyze_bar(i, raw);
      f = f + g.right_step;
    }
  }
  return flash_sum / g.N;
}

// The analysis must come first, as the flash backgrounds need this call's level; the effect is
// drawn over the background.
void Analyzer::render(const uint8_t spectrum[2][kSpectrumBins], int channels) {
  if (!running_) return;
  const int flash = analyze(spectrum, channels);
  draw_background(flash);
  draw_effect();
}

// ---------------------------------------------------------------- backgrounds

namespace {
int ramp_index(double v) {
  const int i = static_cast<int>(v);
  return i < 0 ? 0 : (i > 255 ? 255 : i);
}
}  // namespace

// Rows outside the drawing area are skipped, which background_grid_mirror relies on: with H = 50
// and ys = 1 its last upper row is 50. Rows are row_length_ pixels apart although only D are
// painted, and a slot at the right edge is cut at D.
void Analyzer::fill_slots(int row, uint32_t colour) {
  const Geometry& g = geo_;
  if (row < 0 || row >= g.H) return;
  uint32_t* px = buffer_.data() + static_cast<size_t>(row) * row_length_;
  for (int x0 = 0; x0 < g.D; x0 += g.p) {
    const int end = std::min(g.D, x0 + g.w);
    for (int x = x0; x < end; ++x) px[x] = colour;
  }
}

void Analyzer::background_grid_plain(const ColourRamp& ramp, bool dim) {
  const Geometry& g = geo_;
  const double q = g.q1 + static_cast<double>(kRowLevelBias);
  for (int r = 0; r < g.H; r += g.ys) {
    const uint32_t c = ramp[ramp_index(r * q)];
    fill_slots(r, dim ? third(c) : c);
  }
}

void Analyzer::background_grid_mirror(const ColourRamp& ramp, bool dim) {
  const Geometry& g = geo_;
  const int C = ((g.H / 2) / g.ys) * g.ys;
  for (int d = 0; d <= g.H / 2; d += g.ys) {
    uint32_t c = ramp[ramp_index(d * 2.0 * g.s)];
    if (dim) c = third(c);
    fill_slots(C + d, c);
    fill_slots(C - d, c);
  }
}

void Analyzer::background_grid_reflection(const ColourRamp& ramp, bool flash) {
  const Geometry& g = geo_;
  const int B = ((g.H / 3) / g.ys) * g.ys;
  const double q = g.q1 + static_cast<double>(kRowLevelBias);
  for (int r = B; r < g.H; r += g.ys) {
    const uint32_t c = ramp[ramp_index(q * ((r - B) * static_cast<double>(1.49f)))];
    fill_slots(r, flash ? c : third(c));
  }
  for (int r = B; r >= 0; r -= g.ys) {
    const uint32_t c = ramp[ramp_index((B - r) * static_cast<double>(2.975f) * q)];
    fill_slots(r, scaled(c, flash ? 0.6896551497342619 : 0.2222222222222222));
  }
}

void Analyzer::draw_background(int flash_level) {
  const Geometry& g = geo_;
  if (buffer_.empty() || g.D <= 0) return;
  uint32_t* base = buffer_.data();
  const size_t row_bytes = static_cast<size_t>(g.D) * sizeof(uint32_t);
  switch (background_) {
    case BackgroundRoutine::Flash:
    case BackgroundRoutine::Solid: {
      const uint32_t c = background_ == BackgroundRoutine::Flash ? tables_.flash_ramp[flash_level & 0xFF]
                                                                 : tables_.flash_ramp[0];
      // Fills one row and copies it to the others, D pixels each; the rest of a buffer row is not
      // touched.
      std::fill(base, base + g.D, c);
      for (int r = 1; r < g.H; ++r) std::memcpy(base + static_cast<size_t>(r) * row_length_, base, row_bytes);
      break;
    }
    case BackgroundRoutine::Grid: background_grid_plain(tables_.bar_ramp, true); break;
    case BackgroundRoutine::GridMirror: background_grid_mirror(tables_.bar_ramp, true); break;
    case BackgroundRoutine::GridReflection: background_grid_reflection(tables_.bar_ramp, false); break;
    case BackgroundRoutine::FlashGrid: background_grid_plain(tables_.flash_ramp, false); break;
    case BackgroundRoutine::FlashGridMirror: background_grid_mirror(tables_.flash_ramp, false); break;
    case BackgroundRoutine::FlashGridReflection: background_grid_reflection(tables_.flash_ramp, true); break;
    default:
      // Clears only every ys-th row; the rows between keep what they held, which is why a spacing
      // change has to clear the whole buffer.
      for (int r = 0; r < g.H; r += g.ys) std::memset(base + static_cast<size_t>(r) * row_length_, 0, row_bytes);
      break;
  }
}
