/*
 * Clamps settings records and builds the 256-entry level and colour tables of a profile. The
 * default_ functions return fresh values, while the clamping and level editing functions change
 * the caller's object in place. The level editors all go through level_function, whose results
 * stay in 0..255 and so can index tables.
 */
#include "analyzer_settings.h"

#include <cmath>

#include "colour_channels.h"

AnalyzerSettings default_settings() { return AnalyzerSettings{}; }

const SettingRange& setting_range(int AnalyzerSettings::*field) { return setting_key(kRangedSettings, field); }

int ranged_value(const AnalyzerSettings& s, int AnalyzerSettings::*field) { return setting_range(field).clamp(s.*field); }

void clamp_settings(AnalyzerSettings& s) {
  // Fields without a row, such as x_position and effect, stay as they are. This runs before the
  // bin check so that high_frequency is at least 1 and the low bin cannot drop below 0.
  for (const SettingRange& r : kRangedSettings) s.*r.member = r.clamp(s.*r.member);
  // A low bin at or above the high bin would leave no bins at all: it goes one below.
  if (s.low_frequency >= s.high_frequency) s.low_frequency = s.high_frequency - 1;
}

// Dark red to yellow.
ColourRamp default_bar_ramp() {
  ColourRamp r{};
  for (int i = 0; i < 256; ++i) r[i] = rgb(204 + i / 5, i, 0);
  return r;
}

// Dark red through pink to white in the lower half, white above.
ColourRamp default_peak_ramp() {
  ColourRamp r{};
  // Entry 127 gives red 163 + 92 = 255; from 128 on, 2 * i would reach 256, which rgb masks to 0.
  for (int i = 0; i < 256; ++i)
    r[i] = i < 128 ? rgb(static_cast<int>(1.2834999561309814 * i) + 92, 2 * i, 2 * i) : 0xFFFFFFu;
  return r;
}

// Black to a pale steel blue.
ColourRamp default_flash_ramp() {
  ColourRamp r{};
  for (int i = 0; i < 256; ++i)
    r[i] = rgb(static_cast<int>(0.5555555702727522 * i), static_cast<int>(0.6249999906867744 * i),
               static_cast<int>(0.6896551497342619 * i));
  return r;
}

ProfileTables default_tables() {
  ProfileTables t;
  level_set(t.bar_level, LevelFunction::Log10);
  level_set(t.flash_level, LevelFunction::Inverse);
  t.bar_ramp = default_bar_ramp();
  t.peak_ramp = default_peak_ramp();
  t.flash_ramp = default_flash_ramp();
  return t;
}

int level_function(LevelFunction f, int x) {
  x = clamp_level(x);
  const double d = x;
  switch (f) {
    case LevelFunction::Linear: return x;
    // The factor is just under (e - 1) / 255, so 255 gives slightly less than 256 and truncates to
    // 255; the other logarithms are scaled likewise.
    case LevelFunction::NaturalLog: return static_cast<int>(256.0 * std::log(1.0 + 0.006738358374432734 * d));
    case LevelFunction::Log10: return static_cast<int>(256.0 * std::log10(1.0 + 0.03529403369751937 * d));
    case LevelFunction::Log20:
      return static_cast<int>(256.0 * std::log(1.0 + 0.07450954281884878 * d) / std::log(20.0));
    case LevelFunction::Log30:
      return static_cast<int>(256.0 * std::log(1.0 + 0.11372540683305127 * d) / std::log(30.0));
    case LevelFunction::Log100:
      return static_cast<int>(256.0 * std::log(1.0 + 0.38823494564734456 * d) / std::log(100.0));
    case LevelFunction::Sine:
      return static_cast<int>(128.0 +
                              128.0 * std::cos(d * 3.1415927410125732 * 0.00392156862745098 + 3.2615926265716553));
    case LevelFunction::SqrRoot: return static_cast<int>(std::sqrt(255.0 * d));
    // The inner division is on integers: 0 gives 256 - 256 = 0, 1 gives 128, 255 gives 255.
    case LevelFunction::Inverse: return static_cast<int>(256.0 - (256 / (x + 1)));
    case LevelFunction::Squared: return static_cast<int>(d * 0.06270772109029252 * d * 0.06270772109029252);
  }
  return x;
}

void level_set(LevelTable& t, LevelFunction f) {
  for (int i = 0; i < 256; ++i) t[i] = level_function(f, i);
}

void level_add(LevelTable& t, LevelFunction f) {
  // Works on the present entry, so repeated calls compound: 128 under SqrRoot becomes 180, then
  // 214.
  for (int i = 0; i < 256; ++i) t[i] = level_function(f, t[i]);
}

void level_average(LevelTable& t, LevelFunction f) {
  // An entry of 300 counts as 255; with Linear at i = 100 it becomes 355 / 2 = 177.
  for (int i = 0; i < 256; ++i) t[i] = (clamp_level(t[i]) + level_function(f, i)) / 2;
}

void clamp_level_table(LevelTable& t) {
  for (int32_t& v : t) v = clamp_level(v);
}
