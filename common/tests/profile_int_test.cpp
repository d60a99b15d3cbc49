/*
 * Pins down two parsers of setting text, one that knows the 0x, 0o and 0b prefixes and one that
 * reads decimal digits only, and the defaults that go with each. The in-memory settings store
 * supplies the keys for the decimal reader and is then checked on its own.
 */
#include "common/profile_int.h"
#include "common/settings_store.h"

#include <gtest/gtest.h>

namespace {

struct IntCase {
  const char* text;
  int expected;
};

// Values wrap at 32 bits: 4294967295 becomes -1 and 4294967296 becomes 0. A leading zero does not
// mean octal, so "08" is 8.
TEST(ProfileInt, ParsesLikeTheSystemProfileFunctions) {
  const IntCase cases[] = {
      {"1024", 1024},     {"  42", 42},         {"\t7", 7},           {"-12", -12},
      {"+5", 5},          {"12abc", 12},        {"abc", 0},           {"0x1F", 31},
      {"0X10", 16},       {"0o17", 15},         {"0b101", 5},         {"0", 0},
      {"4294967295", -1}, {"2147483648", INT32_MIN}, {"4294967296", 0}, {"16777216", 16777216},
      {"- 3", 0},         {"08", 8},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_profile_int(c.text), c.expected) << '"' << c.text << '"';
}

// Text that is present but no number gives 0, not the default.
TEST(ProfileInt, EmptyOrAbsentValueGivesTheDefault) {
  EXPECT_EQ(profile_int_or("", true, 77), 77);
  EXPECT_EQ(profile_int_or("5", false, 77), 77);
  EXPECT_EQ(profile_int_or("x", true, 77), 0);
}

TEST(DecimalInt, ReadsBlanksSignAndDecimalDigitsOnly) {
  const IntCase cases[] = {
      {"1024", 1024}, {"  42", 42}, {"\t-7", -7}, {"+5", 5}, {"", 0}, {"0x10", 0}, {"0b1", 0},
      {"12abc", 12},  {"--3", 0},   {"- 3", 0},   {"abc", 0}, {"4294967295", -1}, {"08", 8},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal_int(c.text), c.expected) << '"' << c.text << '"';
}

// Unlike profile_int_or, an empty value counts as present here and reads as 0.
TEST(DecimalInt, AbsentKeyGivesTheDefaultEmptyOneZero) {
  MemorySettings s;
  EXPECT_EQ(read_decimal_setting(s, "Sec", "Key", 300), 300);
  s.set_string("Sec", "Key", "");
  EXPECT_EQ(read_decimal_setting(s, "Sec", "Key", 300), 0);
  s.set_string("Sec", "Key", " 12,5");
  EXPECT_EQ(read_decimal_setting(s, "Sec", "Key", 300), 12);
}

TEST(MemorySettings, WritesDecimalTextAndReadsItBack) {
  MemorySettings s;
  s.set_int("Sec", "Neg", -40);
  s.set_int("Sec", "Big", 16777216);
  // raw gives a pointer, so it is checked before the lines below dereference it.
  ASSERT_NE(s.raw("Sec", "Neg"), nullptr);
  EXPECT_EQ(*s.raw("Sec", "Neg"), "-40");
  EXPECT_EQ(*s.raw("Sec", "Big"), "16777216");
  EXPECT_EQ(s.get_int("Sec", "Neg", 0), -40);
  EXPECT_EQ(s.get_int("Sec", "Missing", 9), 9);
  EXPECT_EQ(s.get_int("Other", "Neg", 3), 3);
  s.set_string("Sec", "Path", "C:\\x y\\z.wav");
  EXPECT_EQ(s.get_string("Sec", "Path", ""), "C:\\x y\\z.wav");
  EXPECT_EQ(s.get_string("Sec", "None", "dflt"), "dflt");
}

}  // namespace
