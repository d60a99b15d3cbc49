/*
 * Drives a four-row key table against an in-memory settings store, loading a struct of ints from
 * it and saving the struct back. Each test uses its own store and the one constexpr table, so the
 * expected numbers can all be traced to that table's rows.
 */
#include "common/setting_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Sample {
  int level = 0;
  int loop = 0;
  int raw = 0;
  int kept = 0;
};

// A row holds the key text, the member, the default, the low and high bounds and the rule. "Raw"
// names no rule, and the tests below expect -4 and 12 to load unchanged despite its bounds of 0
// and 9.
constexpr SettingKey<Sample> kSampleKeys[] = {
    {"Level", &Sample::level, 50, 10, 90, SettingRule::clamped},
    {"Loop", &Sample::loop, 1, 0, 1, SettingRule::flag},
    {"Raw", &Sample::raw, 7, 0, 9},
    {"Kept", &Sample::kept, 3, 0, 9, SettingRule::keeps_value},
};

TEST(SettingTable, LookupFindsEachMember) {
  static_assert(&setting_key(kSampleKeys, &Sample::loop) == &kSampleKeys[1]);
  EXPECT_STREQ(setting_key(kSampleKeys, &Sample::kept).key, "Kept");
  EXPECT_EQ(kSampleKeys[0].clamp(5), 10);
  EXPECT_EQ(kSampleKeys[0].clamp(95), 90);
  EXPECT_EQ(kSampleKeys[0].clamp(42), 42);
}

TEST(SettingTable, AbsentKeysGiveDefaultsOrKeepTheirValue) {
  MemorySettings store;
  Sample s{1, 0, 2, 8};
  // The store is empty, so three members take their defaults, while keeps_value leaves kept at the
  // 8 set above.
  load_setting_table(store, "S", kSampleKeys, s, SettingText::profile_int);
  EXPECT_EQ(s.level, 50);
  EXPECT_EQ(s.loop, 1);
  EXPECT_EQ(s.raw, 7);
  EXPECT_EQ(s.kept, 8);
}

TEST(SettingTable, StoredValuesAreBroughtByTheirRule) {
  struct Case {
    const char* level;
    const char* loop;
    const char* raw;
    Sample expected;
  };
  // A flag turns any nonzero number into 1, so both "7" and "-1" load as 1.
  const Case cases[] = {
      {"5", "7", "-4", {10, 1, -4, 0}},
      {"95", "0", "12", {90, 0, 12, 0}},
      {"42", "-1", "3", {42, 1, 3, 0}},
  };
  for (const Case& c : cases) {
    for (SettingText text : {SettingText::profile_int, SettingText::decimal}) {
      MemorySettings store;
      store.set_string("S", "Level", c.level);
      store.set_string("S", "Loop", c.loop);
      store.set_string("S", "Raw", c.raw);
      store.set_string("S", "Kept", "0");
      Sample s;
      load_setting_table(store, "S", kSampleKeys, s, text);
      EXPECT_EQ(s.level, c.expected.level) << c.level;
      EXPECT_EQ(s.loop, c.expected.loop) << c.loop;
      EXPECT_EQ(s.raw, c.expected.raw) << c.raw;
      EXPECT_EQ(s.kept, 0);
    }
  }
}

TEST(SettingTable, DecimalTextReadsTheLeadingNumber) {
  MemorySettings store;
  store.set_string("S", "Raw", "6 apples");
  store.set_string("S", "Level", "");
  Sample s;
  load_setting_table(store, "S", kSampleKeys, s, SettingText::decimal);
  EXPECT_EQ(s.raw, 6);
  // A key that is present but empty does not count as absent, which would have given 50.
  EXPECT_EQ(s.level, 10) << "an empty key reads 0, clamped";
}

TEST(SettingTable, SaveWritesEveryKeyAsDecimal) {
  MemorySettings store;
  // Saving applies no rule: -3 is below the low bound of 10 and is still written as it stands.
  const Sample s{-3, 1, 123, 9};
  save_setting_table(store, "S", kSampleKeys, s);
  EXPECT_EQ(store.key_count("S"), 4u);
  EXPECT_EQ(*store.raw("S", "Level"), "-3");
  EXPECT_EQ(*store.raw("S", "Loop"), "1");
  EXPECT_EQ(*store.raw("S", "Raw"), "123");
  EXPECT_EQ(*store.raw("S", "Kept"), "9");
  Sample back;
  set_setting_defaults(kSampleKeys, back);
  EXPECT_EQ(back.kept, 3);
}

}  // namespace
