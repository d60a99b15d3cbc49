#pragma once
// The analyzer's settings record, the tables that belong to a profile, and their built-in
// defaults.
#include <array>
#include <cstdint>

#include "common/setting_table.h"

// One profile's integer settings. Ranges are those a profile file is clamped to on load.
struct AnalyzerSettings {
  int falloff = 14;            // bar fall per frame, levels, 0..75
  int peak_change = 80;        // peak hold / motion parameter, frames, 0..255 (0: no peaks)
  int bar_width = 3;           // bar width setting, pixels, 1..15
  int x_spacing = 1;           // pixels between bars, 0..10
  int y_spacing = 2;           // pixel rows from one drawn row of a bar to the next, 1..7
  int high_frequency = 261;    // highest spectrum bin used, 1..575
  int low_frequency = 0;       // lowest spectrum bin used, 0..574, below high_frequency
  int window_height = 64;      // analyzer window height, pixels, 8..258
  int window_width = 300;      // floating window width, pixels, 24..16384
  int x_position = 200;        // floating window corner, screen pixels, -16384..16384
  int y_position = 100;
  int attach_to = 0;           // 0 docked to the player, 1 docked to the screen, 2 floating
  int location = 0;            // 0 bottom, 1 top
  std::array<int32_t, 3> border_colours{0x000000, 0x8C949C, 0x54545C};  // outer, middle, inner, 0x00RRGGBB
  int level_base = 0;          // 1 average, anything else union (maximum)
  // The enumerated choices, their values listed in analyzer.h.
  int background = 0;          // a `Background`: Black
  int bar_colour_style = 1;    // a `BarStyle`: Fire
  int peak_colour_style = 0;   // a `PeakStyle`: Fade
  int effect = 7;              // an `Effect`: Fade Shadow
  int peak_effect = 2;         // a `PeakMotion`: Rise
  bool reverse_left = true;    // stereo halves drawn high-to-low
  bool reverse_right = false;
};

// The settings that have a range, with the key that holds each in a profile's section and the
// value a missing key reads as (three differ from the built-in defaults above). This one table is
// what the settings file is clamped to, what the configuration page's trackbars span, and what
// the geometry update relies on.
using SettingRange = SettingKey<AnalyzerSettings>;
inline constexpr SettingRange kRangedSettings[] = {
    {"Falloff", &AnalyzerSettings::falloff, 14, 0, 75, SettingRule::clamped},
    {"PeakChange", &AnalyzerSettings::peak_change, 80, 0, 255, SettingRule::clamped},
    {"Bar Width", &AnalyzerSettings::bar_width, 3, 1, 15, SettingRule::clamped},
    {"X-Spacing", &AnalyzerSettings::x_spacing, 1, 0, 10, SettingRule::clamped},
    {"Y-Spacing", &AnalyzerSettings::y_spacing, 1, 1, 7, SettingRule::clamped},
    {"High Frequency", &AnalyzerSettings::high_frequency, 400, 1, 575, SettingRule::clamped},
    {"Low Frequency", &AnalyzerSettings::low_frequency, 0, 0, 574, SettingRule::clamped},
    {"Window Height", &AnalyzerSettings::window_height, 61, 8, 258, SettingRule::clamped},
    {"Window Width", &AnalyzerSettings::window_width, 300, 24, 16384, SettingRule::clamped},
    {"Attach To", &AnalyzerSettings::attach_to, 0, 0, 2, SettingRule::clamped},
    {"Location", &AnalyzerSettings::location, 0, 0, 1, SettingRule::clamped},
};
// The entry of a ranged field (the table holds every field named in it).
const SettingRange& setting_range(int AnalyzerSettings::*field);
// The field's value pulled into its range.
int ranged_value(const AnalyzerSettings& s, int AnalyzerSettings::*field);
// Every ranged field pulled into its range, and the low bin below the high one.
void clamp_settings(AnalyzerSettings& s);

using LevelTable = std::array<int32_t, 256>;   // raw magnitude -> level
using ColourRamp = std::array<uint32_t, 256>;  // 0x00RRGGBB

// The five 256-entry tables of a profile, in the order of the data file's record.
struct ProfileTables {
  LevelTable bar_level{};
  LevelTable flash_level{};
  ColourRamp bar_ramp{};
  ColourRamp peak_ramp{};
  ColourRamp flash_ramp{};
};

AnalyzerSettings default_settings();
ProfileTables default_tables();
ColourRamp default_bar_ramp();
ColourRamp default_peak_ramp();
ColourRamp default_flash_ramp();

// The ten level functions, in the order of the Level Function page.
enum class LevelFunction { Linear, NaturalLog, Log10, Log20, Log30, Log100, Sine, SqrRoot, Inverse, Squared };
constexpr int kLevelFunctionCount = 10;

// f(x) for x in 0..255 (values outside are clamped first); every function maps 0..255 onto 0..255.
int level_function(LevelFunction f, int x);
void level_set(LevelTable& t, LevelFunction f);      // T[i] = f(i)
void level_add(LevelTable& t, LevelFunction f);      // T[i] = f(T[i])
void level_average(LevelTable& t, LevelFunction f);  // T[i] = (T[i] + f(i)) div 2

// Level values are used as table indexes: anything outside 0..255 is pulled to the nearer end.
void clamp_level_table(LevelTable& t);
// v pulled to the nearer end of lo..hi.
inline int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int clamp_level(int v) { return clamp_int(v, 0, 255); }
