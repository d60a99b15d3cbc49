/*
 * Checks how pad settings and slot paths travel between a key/value store and their structs, and
 * how values become key names and readout text. An in-memory store stands in for the settings
 * file, so raw text can be planted before a load and inspected after a save. Loading is tested
 * with an empty store and with odd or out-of-range text, and saving is tested by its stored text
 * and by loading it again. The final test compares the field table with the expected keys,
 * defaults and limits, so changing a row there means changing it here too.
 */
#include "zandor/pad_settings.h"

#include <gtest/gtest.h>

#include "zandor/pad_readouts.h"
#include "common/testing/setting_rows.h"

namespace {

TEST(PadSettings, DefaultsWhenNothingIsStored) {
  MemorySettings store;
  PadSettings s;
  // Volume and one path start with values other than their defaults, so the checks below pass only
  // if loading overwrites what the caller passed in, even when the store has no such key.
  s.volume = 5;
  SlotPaths paths;
  paths[3] = std::string(5, 'x');
  load_pad_settings(store, s, paths);
  EXPECT_EQ(s.volume, 100);
  EXPECT_EQ(s.start, 0);
  EXPECT_EQ(s.delay, 15000);
  EXPECT_EQ(s.delay_bpm, 0);
  EXPECT_EQ(s.falloff, 100);
  EXPECT_EQ(s.mix_volume, 100);
  EXPECT_EQ(s.samp_max, 300);
  EXPECT_EQ(s.allow_8bit, 0);
  EXPECT_EQ(paths[3], "");
}

TEST(PadSettings, LoadedValuesAreBroughtIntoRange) {
  struct Case {
    const char* key;
    const char* text;
    // A pointer to member lets one loop check different fields. Each row checks a single field, so
    // FXDelay text, which holds both the delay and the bpm flag, needs two rows to check both.
    int PadSettings::*field;
    int expected;
  };
  // Clamped numbers stop at the nearest limit, while flags turn any nonzero number into 1, as with
  // 7 for FXMultiple. FXDelay "100" has no second part, so the delay rises to the minimum 7386 and
  // the bpm flag is 0.
  const Case cases[] = {
      {"FXVolume", "150", &PadSettings::volume, 100},   {"FXVolume", "-3", &PadSettings::volume, 0},
      {"FXStart", "1001", &PadSettings::start, 1000},   {"FXStart", " 250", &PadSettings::start, 250},
      {"FXDelay", "25000,1", &PadSettings::delay, 20000}, {"FXDelay", "25000,1", &PadSettings::delay_bpm, 1},
      {"FXDelay", "100", &PadSettings::delay, 7386},    {"FXDelay", "100", &PadSettings::delay_bpm, 0},
      {"FXDelay", "9000,0", &PadSettings::delay, 9000}, {"FXFalloff", "101", &PadSettings::falloff, 100},
      {"FXMixVolume", "-1", &PadSettings::mix_volume, 0}, {"FXMultiple", "7", &PadSettings::multiple, 1},
      {"FXReverse", "1", &PadSettings::reverse, 1},     {"FXPingpong", "0", &PadSettings::pingpong, 0},
      {"FXAllow8Bit", "1", &PadSettings::allow_8bit, 1}, {"FXSampMax", "12", &PadSettings::samp_max, 12},
      {"FXSampSource", "1", &PadSettings::samp_source, 1},
      // Values are text turned into integers: blanks, a sign, decimal digits. An empty value is
      // 0 (not the default), and "0x10" is 0 followed by letters.
      {"FXVolume", "", &PadSettings::volume, 0},        {"FXFalloff", "", &PadSettings::falloff, 0},
      {"FXSampMax", "", &PadSettings::samp_max, 0},     {"FXStart", "0x10", &PadSettings::start, 0},
      {"FXSampMax", "0x10", &PadSettings::samp_max, 0}, {"FXDelay", "0x2000,1", &PadSettings::delay, 7386},
      {"FXDelay", "9000,0x1", &PadSettings::delay_bpm, 0}, {"FXSampMax", "12abc", &PadSettings::samp_max, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    // A fresh store per row keeps an earlier row's key from influencing this one.
    MemorySettings store;
    store.set_string(kZandorSection, c.key, c.text);
    PadSettings s;
    SlotPaths paths;
    load_pad_settings(store, s, paths);
    EXPECT_EQ(s.*c.field, c.expected);
  }
}

TEST(PadSettings, SaveWritesEveryKeyAndReadsBack) {
  MemorySettings store;
  PadSettings s;
  s.volume = 40;
  s.start = 333;
  s.multiple = 1;
  s.delay = 12345;
  s.delay_bpm = 1;
  s.falloff = 50;
  s.samp_max = 60;
  SlotPaths paths;
  // Paths are indexed from 0 but their keys count from 1, so index 29 is stored as FX30.
  paths[0] = "C:\\pads\\kick.wav";
  paths[29] = "D:\\t.wav";
  save_pad_settings(store, s, paths);
  EXPECT_EQ(*store.raw(kZandorSection, "FXDelay"), "12345,1");
  EXPECT_EQ(*store.raw(kZandorSection, "FXVolume"), "40");
  EXPECT_EQ(*store.raw(kZandorSection, "FX01"), "C:\\pads\\kick.wav");
  // An unassigned slot is still written, as an empty value.
  EXPECT_EQ(*store.raw(kZandorSection, "FX02"), "");
  EXPECT_EQ(*store.raw(kZandorSection, "FX30"), "D:\\t.wav");
  // Eleven setting keys hold twelve fields because FXDelay carries two; the other 30 are the slot
  // paths.
  EXPECT_EQ(store.key_count(kZandorSection), 11u + 30u);
  PadSettings back;
  SlotPaths back_paths;
  load_pad_settings(store, back, back_paths);
  EXPECT_EQ(back.volume, 40);
  EXPECT_EQ(back.start, 333);
  EXPECT_EQ(back.delay, 12345);
  EXPECT_EQ(back.delay_bpm, 1);
  EXPECT_EQ(back.falloff, 50);
  EXPECT_EQ(back.samp_max, 60);
  EXPECT_EQ(back_paths, paths);
}

TEST(PadKeys, SlotKeysAndIniNames) {
  // Slots 1 to 9 use their digit, 10 uses '0', and letters follow from 11, so 30 is 'A' + 19 =
  // 'T'. Numbers just outside 1 to 30 give 0.
  const std::pair<int, char> keys[] = {{1, '1'}, {9, '9'}, {10, '0'}, {11, 'A'}, {13, 'C'},
                                       {15, 'E'}, {29, 'S'}, {30, 'T'}, {0, 0},   {31, 0}};
  for (auto [slot, key] : keys) EXPECT_EQ(slot_key(slot), key) << slot;
  EXPECT_EQ(slot_ini_key(1), "FX01");
  EXPECT_EQ(slot_ini_key(30), "FX30");
}

TEST(PadReadouts, Formats) {
  EXPECT_EQ(start_readout(0), "0.0%");
  // Start is held in tenths of a percent, so 505 reads as 50.5%.
  EXPECT_EQ(start_readout(505), "50.5%");
  EXPECT_EQ(start_readout(1000), "100.0%");
  EXPECT_EQ(delay_readout(7386, false), "  30ms");
  EXPECT_EQ(delay_readout(15000, false), "1000ms");
  EXPECT_EQ(delay_readout(20000, false), "9999ms");
  EXPECT_EQ(delay_readout(15000, true), " 60bpm");
  // 30 ms is 60000 / 30 = 2000 beats per minute, too wide for the three-character number, so
  // carets replace it.
  EXPECT_EQ(delay_readout(7386, true), "^^^bpm");
  EXPECT_EQ(delay_readout(20000, true), "  6bpm");
  EXPECT_EQ(falloff_readout(5), "  5%");
  EXPECT_EQ(falloff_readout(100), "100%");
  // The delay scale is exponential, close to 10^(position / 5000) ms. The tolerance excludes
  // exactly 1000, yet the readout above shows 1000ms because it rounds.
  EXPECT_NEAR(delay_milliseconds(15000), 999.9, 0.05);
  EXPECT_NEAR(delay_milliseconds(7386), 30.0, 0.01);
}

}  // namespace

TEST(PadSettings, KeysDefaultsAndRangesAreThoseOfTheSettingsFile) {
  // Columns are key, default, minimum, maximum and rule. The zero limits of as_stored rows are not
  // applied: FXSampMax defaults to 300 and loads 12 unchanged.
  settingtest::expect_rows(kPadFields, {
      {"FXVolume", 100, 0, 100, SettingRule::clamped},       {"FXStart", 0, 0, 1000, SettingRule::clamped},
      {"FXMultiple", 0, 0, 1, SettingRule::flag},         {"FXReverse", 0, 0, 1, SettingRule::flag},
      {"FXPingpong", 0, 0, 1, SettingRule::flag},         {"FXDelay", 15000, 7386, 20000, SettingRule::clamped},
      {"FXDelay", 0, 0, 1, SettingRule::flag},            {"FXFalloff", 100, 0, 100, SettingRule::clamped},
      {"FXAllow8Bit", 0, 0, 1, SettingRule::flag},        {"FXMixVolume", 100, 0, 100, SettingRule::clamped},
      {"FXSampSource", 0, 0, 0, SettingRule::as_stored},       {"FXSampMax", 300, 0, 0, SettingRule::as_stored},
  });
  settingtest::expect_record_defaults(kPadFields);
  // Comparing addresses proves that each parameter leads back to its own row; comparing keys could
  // not tell the two FXDelay rows apart.
  for (const PadField& f : kPadFields) EXPECT_EQ(&pad_field(pad_param(f)), &f) << f.key;
}
