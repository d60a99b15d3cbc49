/*
 * Checks how the settings travel between a ParameterBlock and a key/value store, using in-memory
 * stores so that no real file is touched. Loading is tried with absent, odd and misplaced values,
 * and saving is checked for key order, text form and a lossless way back. The last test compares
 * the key table with literal rows and with the remote's default block, so a default changed in one
 * place alone fails.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/settings_store.h"
#include "dsp_brio/brio_plugin.h"
#include "common/testing/setting_rows.h"

namespace {

// The one expected sequence for both reads and writes; ClipCount is left out because it is never
// stored.
const char* const kKeyOrder[12] = {"SEAmount", "PSSemitones", "PSCents", "PSSweep", "RVBAmount", "RVBLength",
                                   "RVB3D",    "RVBInv",      "QGain",   "QDither", "Bypass",    "Speed"};

// Records the order in which keys are read and written.
class RecordingSettings : public MemorySettings {
 public:
  // Every call is appended, so a key handled twice or out of turn makes the comparison with
  // kKeyOrder fail.
  std::vector<std::string> reads, writes;
  // Checks the section on each read, then lets the base class answer, so loading behaves as with a
  // plain store.
  int get_int(const char* s, const char* k, int d) override {
    reads.push_back(k);
    EXPECT_STREQ(s, "Brio");
    return MemorySettings::get_int(s, k, d);
  }
  void set_int(const char* s, const char* k, int v) override {
    writes.push_back(k);
    MemorySettings::set_int(s, k, v);
  }
};

TEST(BrioSettings, EmptyFileGivesTheDefaultsAndZeroReverbFlags) {
  RecordingSettings store;
  // The zeroed block matters: the two reverb flags have no fallback when their key is absent, so
  // their expected 0 comes from here.
  ParameterBlock s{};
  load_brio_settings(store, s);
  EXPECT_EQ(s.SEAmount, 1024);
  EXPECT_EQ(s.PSSemitones, 12);
  EXPECT_EQ(s.PSCents, 100);
  EXPECT_EQ(s.PSSweep, 8192);
  EXPECT_EQ(s.RVBAmount, 12000);
  EXPECT_EQ(s.RVBLength, 9000);
  EXPECT_EQ(s.RVB3D, 0);
  EXPECT_EQ(s.RVBInv, 0);
  EXPECT_EQ(s.QGain, 11000);
  EXPECT_EQ(s.QDither, 0);
  EXPECT_EQ(s.Bypass, 0);
  EXPECT_EQ(s.Speed, 16777216);
  EXPECT_EQ(s.ClipCount, 0);
  EXPECT_EQ(store.reads, std::vector<std::string>(std::begin(kKeyOrder), std::end(kKeyOrder)));
}

TEST(BrioSettings, ReverbFlagsKeepTheirValueWhenAbsentOthersFallBackToDefaults) {
  MemorySettings store;
  ParameterBlock s{};
  s.RVB3D = 1;
  s.RVBInv = 1;
  s.SEAmount = 5;
  s.ClipCount = 77;
  load_brio_settings(store, s);
  EXPECT_EQ(s.RVB3D, 1);
  EXPECT_EQ(s.RVBInv, 1);
  EXPECT_EQ(s.SEAmount, 1024);
  EXPECT_EQ(s.ClipCount, 77) << "ClipCount has no key";
}

TEST(BrioSettings, ReadsValuesAsTheProfileFunctionsDo) {
  MemorySettings store;
  store.set_string("Brio", "SEAmount", "2048");
  store.set_string("Brio", "PSCents", "-50");
  // Leading blanks are skipped and reading stops at the first non-digit, giving 300.
  store.set_string("Brio", "QGain", "  300junk");
  store.set_string("Brio", "PSSweep", "");  // empty: the default stands
  store.set_string("Brio", "RVB3D", "1");
  store.set_string("Brio", "Speed", "12582912");
  // Same key, wrong section: QDither must stay 0.
  store.set_string("Other", "QDither", "1");
  ParameterBlock s{};
  load_brio_settings(store, s);
  EXPECT_EQ(s.SEAmount, 2048);
  EXPECT_EQ(s.PSCents, -50);
  EXPECT_EQ(s.QGain, 300);
  EXPECT_EQ(s.PSSweep, 8192);
  EXPECT_EQ(s.RVB3D, 1);
  EXPECT_EQ(s.Speed, 12582912);
  EXPECT_EQ(s.QDither, 0);
}

TEST(BrioSettings, SaveWritesTheTwelveKeysInOrderAsDecimal) {
  RecordingSettings store;
  ParameterBlock s = remote_default_block();
  s.PSCents = -3;
  // Non-zero, so that a ClipCount written by mistake would show up.
  s.ClipCount = 99;
  save_brio_settings(store, s);
  EXPECT_EQ(store.writes, std::vector<std::string>(std::begin(kKeyOrder), std::end(kKeyOrder)));
  EXPECT_EQ(*store.raw("Brio", "PSCents"), "-3");
  EXPECT_EQ(*store.raw("Brio", "Speed"), "16777216");
  EXPECT_EQ(store.raw("Brio", "ClipCount"), nullptr);
  EXPECT_EQ(store.key_count("Brio"), 12u);

  ParameterBlock back{};
  load_brio_settings(store, back);
  // Loading leaves ClipCount at the 0 of the fresh block, so the 99 is cleared before the bytewise
  // comparison of the whole struct.
  s.ClipCount = 0;
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

}  // namespace

// Keys, defaults and control ranges as "plugin.ini" and the remote control have always had them.
TEST(BrioSettings, KeysDefaultsAndRangesAreThoseOfTheSettingsFile) {
  // Each row holds key, default, lowest and highest value, and the rule for an absent key. Speed,
  // for example, runs from 8388608 (0.5 in 8.24) to 16777216 (1.0).
  settingtest::expect_rows(kParameterKeys, {
      {"SEAmount", 1024, 0, 2048, SettingRule::as_stored},     {"PSSemitones", 12, 0, 24, SettingRule::as_stored},
      {"PSCents", 100, 0, 200, SettingRule::as_stored},        {"PSSweep", 8192, 0, 16384, SettingRule::as_stored},
      {"RVBAmount", 12000, 0, 16384, SettingRule::as_stored},  {"RVBLength", 9000, 0, 16384, SettingRule::as_stored},
      {"RVB3D", 0, 0, 1, SettingRule::keeps_value},              {"RVBInv", 0, 0, 1, SettingRule::keeps_value},
      {"QGain", 11000, 0, 16384, SettingRule::as_stored},      {"QDither", 0, 0, 1, SettingRule::as_stored},
      {"Bypass", 0, 0, 1, SettingRule::as_stored},             {"Speed", 16777216, 8388608, 16777216, SettingRule::as_stored},
  });
  const ParameterBlock b = remote_default_block();
  for (const ParameterKey& k : kParameterKeys) EXPECT_EQ(b.*k.member, k.default_value) << k.key;
  EXPECT_EQ(b.ClipCount, 0);
}
