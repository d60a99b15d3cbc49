#pragma once
// The analyzer's working state and its per-frame work: geometry, the analysis of the player's
// spectrum into bar and peak levels, the colour tables, the backgrounds and the drawing
// effects, all into a private 32-bit pixel buffer. One instance per loaded library; the window
// code owns it and shows the buffer.
#include <array>
#include <cstdint>
#include <vector>

#include "analyzer_settings.h"
#include "docking.h"
#include "random.h"

constexpr int kBarCapacity = 1152;      // entries of the per-bar arrays
constexpr int kBufferRows = 258;        // rows of the pixel buffer
constexpr int kMaxDrawHeight = 255;     // drawing height never exceeds this
constexpr int kMaxRowLength = 16384;    // widest pixel buffer row (screen width) we allocate
constexpr int kSpectrumBins = 576;

enum class ModuleKind { Mono = 0, Stereo = 1 };

// The values of the enumerated settings, each list ending with its count. The code of each
// background and colour style is a row of its table in analyzer.cpp, in this order; a setting
// outside its list selects the first entry.
enum Background { kBackBlack, kBackFlash, kBackSolid, kBackGrid, kBackFlashGrid, kBackgroundCount };
enum Effect { kEffectNone, kEffectMirror, kEffectReflection, kEffectShadow, kEffectDoubleShadow, kEffectSmoke,
              kEffectReflectionWaves, kEffectFadeShadow, kEffectCount };
enum BarStyle { kBarClassic, kBarFire, kBarSolidLines, kBarWinampFire, kBarElevator, kBarStyleCount };
enum PeakStyle { kPeakFade, kPeakLevel, kPeakLevelFade, kPeakStyleCount };
enum PeakMotion { kMotionNormal, kMotionFall, kMotionRise, kMotionFallRise, kMotionRiseFall, kMotionSparks,
                  kPeakMotionCount };

// The settings a user picks from a group of buttons (`Analyzer::choose`).
enum class Choice { BarStyle, PeakStyle, PeakMotion, Background, Effect, AttachTo, Location, LevelBase };

// The Analyzer page's trackbars (`Analyzer::slide`): the four that shape the bars (falloff, bar
// width, both spacings) are one kind, since every move hands all four over.
enum class Trackbar { BarShape, PeakChange, HighFrequency, LowFrequency, WindowHeight };
struct BarShape {
  int falloff, bar_width, x_spacing, y_spacing;
};

// The background routine picked by the settings (with its mirror and reflection forms).
enum class BackgroundRoutine { Black, Flash, Solid, Grid, GridMirror, GridReflection, FlashGrid, FlashGridMirror,
                               FlashGridReflection };

// What the geometry update needs to know about the screen and the player window, and what it
// asks of the analyzer window. The Win32 shell implements it; tests record the calls.
struct WindowFacts {
  int screen_width = 0;
  int screen_height = 0;
  Rect player;
  Rect analyzer;
};

class AnalyzerWindow {
 public:
  virtual ~AnalyzerWindow() = default;
  virtual WindowFacts facts() = 0;
  // Moves and sizes the window and repaints all of it.
  virtual void place(const Rect& r) = 0;
  // Sizes the window to r's size, kept behind the player window and not activated, and moves it
  // to r's corner only when `move` is set (else it stays where it is now); then repaints it.
  virtual void resize(const Rect& r, bool move) = 0;
  virtual void repaint() = 0;
};

// The derived geometry of the current window and settings.
struct Geometry {
  int W = 0;               // window width
  Borders borders;         // border strips and picture offsets
  int H = 0;               // drawing height, rows (never above 255)
  int D = 0;               // drawing width, pixels (never above the buffer row)
  int w = 1;               // bar width in use
  int N = 0;               // bar count (never above kBarCapacity)
  int g = 0;               // horizontal spacing
  int ys = 1;              // vertical spacing
  int p = 1;               // pitch from one bar to the next
  double q1 = 0;           // 255 / (H - 1)
  double q2 = 0;           // q1 - 0.0001: levels per row for peaks
  float s = 1;             // 255 / H: levels per bar row
  float b = 0;             // bins per bar
  float left_start = 0, left_step = 0, right_start = 0, right_step = 0;  // stereo halves
};

// Values remembered by one module's geometry update between calls.
struct RememberedGeometry {
  int height = 0, peak_change = 0, bar_width = 0, x_spacing = 0, y_spacing = 0;
  int attach_to = -1, location = -1;
};

// Counters and wave state that each effect keeps per form (narrow and wide).
struct EffectFormState {
  int countdown = 0;  // blend ramps rebuilt when this was 0, then every 11th frame
  int phase = 2;      // Reflection Waves
  int amplitude = 3;
  int last_average = 0;
  int drift = 1;      // Smoke
};

class Analyzer {
 public:
  Analyzer();

  // ---- life cycle ----
  // A module starts: buffer of row_length x 258 pixels, colour tables, zeroed bars and peaks,
  // and the module's own geometry memory forgotten (so a restarted module is placed anew).
  void start(ModuleKind kind, int row_length);
  void stop();
  bool running() const { return running_; }
  ModuleKind kind() const { return kind_; }
  void apply_defaults();

  // ---- geometry (the running module's variant; does nothing while none runs) ----
  void update_geometry(AnalyzerWindow& window);
  const Geometry& geometry() const { return geo_; }
  // A flip of the docked window above/below the player changes only the picture's top offset.
  void set_top_offset(int offset) { geo_.borders.top_offset = offset; }

  // ---- tables ----
  void rebuild_column_tables();        // with the selected bar colour style
  void random_column_tables();         // a random style per level
  void rebuild_peak_tables();          // motion tables and peak colour tables (nothing when PC = 0)
  void clear_buffer();
  // After a profile has been loaded into settings() and tables().
  void profile_loaded(AnalyzerWindow* window);

  // ---- a user's changes: the configuration pages hand each over on the analyzer's thread ----
  // Each stores the new value and rebuilds what depends on it (routines, tables, buffer,
  // geometry) in the order the drawing needs; `window` is what the geometry update places.
  void choose(Choice choice, int value, AnalyzerWindow& window);
  // The value a page shows as chosen: for the bar and peak colour styles the style in use (a
  // setting outside the styles shows the first one), for the rest the setting.
  int chosen(Choice choice) const;
  void set_reverse(bool left, bool right, AnalyzerWindow& window);
  // A trackbar moved to `position`; `shape` is what the four shaping trackbars show (every move
  // takes them). The low bin stays below the high bin: a move of one onto the other pushes the
  // moved one back. Returns the position the trackbar is to show.
  int slide(Trackbar moved, int position, const BarShape& shape, AnalyzerWindow& window);

  // ---- per frame ----
  // Analysis, background and drawing effect into the buffer. `spectrum` is 2 x 576 magnitudes.
  void render(const uint8_t spectrum[2][kSpectrumBins], int channels);
  int analyze(const uint8_t spectrum[2][kSpectrumBins], int channels);  // returns the flash level
  void draw_background(int flash_level);
  void draw_effect();

  // ---- state ----
  AnalyzerSettings& settings() { return settings_; }
  const AnalyzerSettings& settings() const { return settings_; }
  ProfileTables& tables() { return tables_; }
  const ProfileTables& tables() const { return tables_; }
  Random& random() { return random_; }

  const uint32_t* buffer() const { return buffer_.data(); }
  uint32_t* buffer() { return buffer_.data(); }
  int row_length() const { return row_length_; }
  uint32_t pixel(int row, int x) const { return buffer_[static_cast<size_t>(row) * row_length_ + x]; }

  int bar(int i) const { return bar_[i]; }
  int peak(int i) const { return peak_[i]; }
  int peak_counter(int i) const { return counter_[i]; }
  void set_bar(int i, int level) { bar_[i] = level; }
  void set_peak(int i, int level, int counter, int origin) {
    peak_[i] = level;
    counter_[i] = counter;
    origin_[i] = static_cast<int16_t>(origin);
  }
  int effect_state(int array, int i) const { return array == 1 ? state1_[i] : state2_[i]; }

  int motion_length(int level) const { return motion_length_[level]; }
  int motion_entry(int level, int index) const { return motion_[level][index]; }
  int column_colour(int level, int row) const { return column_[level][row]; }
  int peak_colour(int level, int index) const { return peak_colour_[level][index]; }

  BackgroundRoutine background_routine() const { return background_; }
  int effect_routine() const { return effect_; }
  bool wide_form() const { return geo_.w != 1; }
  int bar_style() const { return bar_style_; }
  int peak_style() const { return peak_style_; }
  int motion_builder() const { return motion_builder_; }
  const EffectFormState& form_state(int effect, bool wide) const { return forms_[effect][wide ? 1 : 0]; }
  const RememberedGeometry& remembered(ModuleKind k) const { return remembered_[static_cast<int>(k)]; }

  // rows(L) and prow(P) of the current geometry; levels outside 0..255 are clamped.
  int bar_rows(int level) const { return level <= 0 ? 0 : rows_[level > 255 ? 255 : level]; }
  int peak_row(int level) const { return level <= 0 ? 0 : prow_[level > 255 ? 255 : level]; }

 private:
  int level_base(const uint8_t spectrum[2][kSpectrumBins], int lo, int hi, int first_channel, int channels) const;
  void analyze_bar(int i, int raw);
  void peak_step(int i);
  void build_motion();
  void select_routines();
  void lower_peak_counters(int peak_change);  // counters above the new PC come down to it
  // The window sized for the height setting (not moved), then the geometry for it.
  void resize_for_height(AnalyzerWindow& window);
  void compute_rows();
  int column_style(int style, int L, int v) const;

  void background_grid_plain(const ColourRamp& ramp, bool dim);
  void background_grid_mirror(const ColourRamp& ramp, bool dim);
  void background_grid_reflection(const ColourRamp& ramp, bool flash);
  void fill_slots(int row, uint32_t colour);

  template <bool Wide> void effect_none();
  template <bool Wide> void effect_mirror();
  template <bool Wide> void effect_reflection();
  template <bool Wide> void effect_waves();
  template <bool Wide> void effect_shadow();
  template <bool Wide> void effect_double_shadow();
  template <bool Wide> void effect_fade_shadow();
  void effect_smoke_narrow();
  void effect_smoke_wide();
  template <bool Wide> void draw_bar_and_peak(int i);

  bool running_ = false;
  ModuleKind kind_ = ModuleKind::Mono;
  AnalyzerSettings settings_;
  ProfileTables tables_;
  Geometry geo_;
  RememberedGeometry remembered_[2];
  Random random_;

  std::array<int32_t, kBarCapacity> bar_{}, peak_{}, counter_{}, state2_{};
  std::array<int16_t, kBarCapacity> origin_{};
  // Smoke's wide form keeps one level per bar column, so this one spans a whole row.
  std::array<int32_t, kMaxRowLength> state1_{};

  std::array<int16_t, 256> motion_length_{};
  std::array<std::array<int16_t, 256>, 256> motion_{};
  std::array<std::array<uint8_t, 256>, 256> column_{};       // [level][bar row] -> bar ramp index
  std::array<std::array<uint8_t, 256>, 256> peak_colour_{};  // [origin level][counter] -> peak ramp index
  std::array<uint32_t, 768> blend_{};                        // three 256-entry (six 128-entry) ramps
  std::array<int, 256> rows_{};
  std::array<int, 256> prow_{};

  std::vector<uint32_t> buffer_;
  int row_length_ = 0;
  bool tables_exist_ = false;

  BackgroundRoutine background_ = BackgroundRoutine::Black;
  int effect_ = kEffectNone;
  int bar_style_ = kBarClassic;
  int peak_style_ = kPeakFade;
  int motion_builder_ = kMotionNormal;
  bool average_base_ = false;
  EffectFormState forms_[kEffectCount][2];
};
