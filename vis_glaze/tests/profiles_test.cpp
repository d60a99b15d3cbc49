// The two profile files: first run, load, save, delete, clamping, hostile data files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "vis_glaze/profiles.h"
#include "common/testing/setting_rows.h"

namespace fs = std::filesystem;

namespace {

// Runs the profile functions against an in-memory settings store and a real data file in a
// temporary directory. The store holds the numbered name list and one section of settings per
// profile; the data file holds a version byte followed by 5120-byte records of tables, in list
// order. files() wraps the same store_ and data_ on every call, so what one call saves is there
// for the next one and can be checked through store_.raw and bytes(). Tests that need a valid
// starting state call first_run() before anything else, while others write broken files or counts
// by hand. Byte offsets in the checks follow from that layout: record n starts at 1 + (n - 1) *
// 5120.
class ProfileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so different tests of this fixture can run at the same
    // time without sharing a data file.
    dir_ = fs::temp_directory_path() /
           ("glaze_profiles_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed leaves its directory behind. Clearing it first guarantees that no data
    // file exists when a test begins, which ResultCodes relies on for its first check.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    data_ = (dir_ / kDataFileName).string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // 1024 is the screen width that loaded positions are held to; ClampingOnLoad computes its
  // expected X from it.
  ProfileFiles files() { return ProfileFiles{store_, data_, 1024, 768}; }
  // Reads the file afresh on each call, in binary mode so that no byte is translated. A missing
  // file gives an empty string, and the stream is closed again before the caller goes on to save
  // or delete.
  std::string bytes() {
    std::ifstream in(data_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces the whole file, so a shorter string also shortens it. The stream's destructor flushes
  // and closes the file before the next load opens it.
  void write_bytes(const std::string& b) {
    std::ofstream out(data_, std::ios::binary | std::ios::trunc);
    out << b;
  }
  // First start with no files: "Current Settings", then "Default Red & Yellow".
  void first_run() {
    ProfileFiles f = files();
    // The order of these two saves fixes the slots: "Current Settings" gets list entry 1 and
    // record 1, the other gets entry 2 and record 2. A failing ASSERT leaves just this helper, and
    // the calling test carries on.
    ASSERT_EQ(save_profile(f, kCurrentSettings, default_settings(), default_tables()), 0);
    ASSERT_EQ(save_profile(f, kDefaultRedYellow, default_settings(), default_tables()), 0);
  }
  // Gives a record a recognisable byte. Two level tables of 256 four-byte values come before the
  // bar ramp, so its first entry sits at record offset 2 * 256 * 4 = 2048, and a mark below 256 is
  // the byte found there.
  static ProfileTables marked(int mark) {
    ProfileTables t = default_tables();
    t.bar_ramp[0] = static_cast<uint32_t>(mark);
    return t;
  }

  fs::path dir_;
  std::string data_;
  MemorySettings store_;
};

}  // namespace

TEST_F(ProfileFilesTest, FirstRunCreatesBothProfiles) {
  first_run();
  EXPECT_EQ(*store_.raw(kProfileListSection, "Number of Profiles"), "2");
  EXPECT_EQ(*store_.raw(kProfileListSection, "1"), "Current Settings");
  EXPECT_EQ(*store_.raw(kProfileListSection, "2"), "Default Red & Yellow");
  const std::string b = bytes();
  // One version byte and two records: 1 + 2 * 5120 = 10241.
  ASSERT_EQ(b.size(), 10241u);
  EXPECT_EQ(b[0], 1);
  // Little-endian tables: bar level table[128] = 189 at record offset 512.
  EXPECT_EQ(static_cast<unsigned char>(b[1 + 512]), 189);
  EXPECT_EQ(*store_.raw("Current Settings", "Y-Spacing"), "2");
  // Colours are stored as decimal text, so this one reads "9213084" in the store.
  EXPECT_EQ(*store_.raw("Current Settings", "BorderColor1"), std::to_string(0x8C949C));
  EXPECT_EQ(*store_.raw("Current Settings", "ReverseLeft"), "1");

  AnalyzerSettings s{};
  // Starts at a value other than the expected 14, so the check below fails if the load leaves the
  // field alone.
  s.falloff = 3;
  ProfileTables t{};
  ProfileFiles f = files();
  EXPECT_EQ(load_profile(f, kCurrentSettings, s, t), 0);
  EXPECT_EQ(s.falloff, 14);
  // Shows that the stored key was used: a missing "High Frequency" would have loaded as 400.
  EXPECT_EQ(s.high_frequency, 261);
  EXPECT_EQ(t.bar_level, default_tables().bar_level);
  EXPECT_EQ(t.flash_ramp, default_tables().flash_ramp);
}

TEST_F(ProfileFilesTest, SaveIgnoresCaseAndRewritesSpelling) {
  first_run();
  ProfileFiles f = files();
  // The name matches entry 2 without regard to case, so that record is overwritten and the count
  // and file size stay as they were. The list takes over the new spelling.
  ASSERT_EQ(save_profile(f, "default RED & yellow", default_settings(), marked(0x42)), 0);
  EXPECT_EQ(*store_.raw(kProfileListSection, "Number of Profiles"), "2");
  EXPECT_EQ(*store_.raw(kProfileListSection, "2"), "default RED & yellow");
  EXPECT_EQ(bytes().size(), 10241u);
  // Record 2 starts at 1 + 5120 and its bar ramp lies 2048 bytes further in, at byte 7169.
  EXPECT_EQ(static_cast<unsigned char>(bytes()[1 + 5120 + 2048]), 0x42);
}

TEST_F(ProfileFilesTest, DeleteSecondOfThreeMovesTheThird) {
  first_run();
  ProfileFiles f = files();
  ASSERT_EQ(save_profile(f, "Third", default_settings(), marked(0x33)), 0);
  // Three records now: 1 + 3 * 5120 = 15361.
  ASSERT_EQ(bytes().size(), 15361u);
  // Entry 3 has to move into slot 2 in both places, the name list and the data file. If just one
  // of them moved, "Third" would load another profile's tables.
  delete_profile(f, kDefaultRedYellow);
  EXPECT_EQ(*store_.raw(kProfileListSection, "Number of Profiles"), "2");
  EXPECT_EQ(*store_.raw(kProfileListSection, "2"), "Third");
  // The old key itself must be gone, not merely hidden by the lower count.
  EXPECT_EQ(store_.raw(kProfileListSection, "3"), nullptr);
  EXPECT_FALSE(store_.has_section(kDefaultRedYellow));
  const std::string b = bytes();
  ASSERT_EQ(b.size(), 10241u);
  // The mark of "Third" now sits in record 2, which shows that the record's contents moved along
  // with its name.
  EXPECT_EQ(static_cast<unsigned char>(b[1 + 5120 + 2048]), 0x33);

  // Deleting the last of three leaves two records.
  ASSERT_EQ(save_profile(f, "Fourth", default_settings(), marked(0x44)), 0);
  // "Fourth" was entry 3, the last one, so nothing has to move and the file just loses its final
  // record.
  delete_profile(f, "Fourth");
  EXPECT_EQ(bytes().size(), 10241u);
  // Names not in the list, other spellings and the first profile are left alone.
  delete_profile(f, "third");
  // Deleting compares names exactly, unlike saving, which would have taken "third" for "Third".
  // The first profile stays even though its name is in the list.
  delete_profile(f, "Nobody");
  delete_profile(f, kCurrentSettings);
  EXPECT_EQ(*store_.raw(kProfileListSection, "Number of Profiles"), "2");
  EXPECT_EQ(bytes().size(), 10241u);
}

TEST_F(ProfileFilesTest, UnlistedNameReadsItsSectionAndRecordOne) {
  first_run();
  ProfileFiles f = files();
  // Marks record 1, so that the tables loaded for "Loose" below can be traced to it.
  ASSERT_EQ(save_profile(f, kCurrentSettings, default_settings(), marked(0x11)), 0);
  // Creates a section without adding a list entry, so the name has settings of its own but no
  // record.
  store_.set_int("Loose", "Falloff", 40);
  AnalyzerSettings s{};
  ProfileTables t{};
  EXPECT_EQ(load_profile(f, "Loose", s, t), 0);
  EXPECT_EQ(s.falloff, 40);
  // The first run stored 2 in "Current Settings". Getting 1 here shows that a missing key takes
  // its read default and not the value of the first profile.
  EXPECT_EQ(s.y_spacing, 1);          // read default
  EXPECT_EQ(s.high_frequency, 400);   // read default
  EXPECT_EQ(s.window_height, 61);     // read default
  EXPECT_EQ(t.bar_ramp[0], 0x11u);
}

TEST_F(ProfileFilesTest, ClampingOnLoad) {
  first_run();
  struct Row {
    const char* key;
    const char* text;
    // A pointer to member lets one loop check a different field for each row.
    int AnalyzerSettings::*field;
    int expect;
  };
  const Row rows[] = {
      {"Bar Width", "40", &AnalyzerSettings::bar_width, 15},
      {"Y-Spacing", "0", &AnalyzerSettings::y_spacing, 1},
      {"Falloff", "-3", &AnalyzerSettings::falloff, 0},
      {"PeakChange", "999", &AnalyzerSettings::peak_change, 255},
      {"Window Height", "4", &AnalyzerSettings::window_height, 8},
      {"Window Width", "99999", &AnalyzerSettings::window_width, 16384},
      {"Attach To", "7", &AnalyzerSettings::attach_to, 2},
      {"Effect", "77", &AnalyzerSettings::effect, 77},  // unranged; the selection falls back to None
  };
  ProfileFiles f = files();
  for (const Row& r : rows) {
    // Values from earlier rows stay in the store. That is harmless because each pass looks at just
    // its own field, in a fresh settings object.
    store_.set_string(kCurrentSettings, r.key, r.text);
    AnalyzerSettings s{};
    ProfileTables t{};
    EXPECT_EQ(load_profile(f, kCurrentSettings, s, t), 0);
    EXPECT_EQ(s.*r.field, r.expect) << r.key;
  }
  // Positions: range, then pulled onto the screen.
  store_.set_int(kProfileListSection, "X Position", 5000);
  // The position lives in the list section, not in a profile's section, so it is shared by the
  // profiles.
  store_.set_int(kProfileListSection, "Y Position", -90000);
  AnalyzerSettings s{};
  ProfileTables t{};
  load_profile(f, kCurrentSettings, s, t);
  // 5000 is pulled back to 1000, which leaves 24 pixels between the position and the right edge of
  // the screen.
  EXPECT_EQ(s.x_position, 1024 - 24);
  // -90000 stops at the range limit and stays there, so a negative position is not pulled back to
  // 0.
  EXPECT_EQ(s.y_position, -16384);
  // A low bin not below the high one goes one below it.
  store_.set_int(kCurrentSettings, "High Frequency", 100);
  // 300 is within the low bin's own range of 0 to 574; it is the high bin at 100 that forces it
  // down to 99.
  store_.set_int(kCurrentSettings, "Low Frequency", 300);
  load_profile(f, kCurrentSettings, s, t);
  EXPECT_EQ(s.low_frequency, 99);
  // ReverseLeft is true when not 0.
  store_.set_int(kCurrentSettings, "ReverseLeft", 0);
  store_.set_int(kCurrentSettings, "ReverseRight", 5);
  load_profile(f, kCurrentSettings, s, t);
  EXPECT_FALSE(s.reverse_left);
  EXPECT_TRUE(s.reverse_right);
}

TEST_F(ProfileFilesTest, ResultCodes) {
  AnalyzerSettings s{};
  ProfileTables t = default_tables();
  ProfileFiles f = files();
  // The list names a profile while no data file exists yet, so the missing file decides the
  // result.
  store_.set_int(kProfileListSection, "Number of Profiles", 1);
  EXPECT_EQ(load_profile(f, kCurrentSettings, s, t), kProfileNoDataFile);
  // An empty file has no version byte to judge and gives the same code as a missing file.
  write_bytes("");
  EXPECT_EQ(load_profile(f, kCurrentSettings, s, t), kProfileNoDataFile);
  // A full record follows the wrong version byte, so the length cannot be what fails.
  write_bytes(std::string(1, '\x02') + std::string(5120, '\0'));
  EXPECT_EQ(load_profile(f, kCurrentSettings, s, t), kProfileWrongVersion);
  // The version is right, but the file ends one byte short of a complete record 1.
  write_bytes(std::string(1, '\x01') + std::string(5119, '\0'));
  EXPECT_EQ(load_profile(f, kCurrentSettings, s, t), kProfileNoRecord);
  EXPECT_EQ(t.bar_level, default_tables().bar_level) << "tables keep their contents on an error";
  EXPECT_EQ(profile_message(1)->caption, std::string("File Error"));
  EXPECT_EQ(profile_message(2)->caption, std::string("Wrong Version"));
  EXPECT_TRUE(profile_message(2)->warning);
  EXPECT_EQ(profile_message(3)->caption, std::string("No Profile"));
  EXPECT_EQ(profile_message(4)->caption, std::string("File Write Error"));
  // Success and numbers past the last code have no message, so a caller must test for null before
  // using the result.
  EXPECT_EQ(profile_message(0), nullptr);
  EXPECT_EQ(profile_message(5), nullptr);

  // The directory "missing" is not there, so the data file cannot be created and the save has to
  // report it.
  ProfileFiles nowhere{store_, (dir_ / "missing" / "x.dat").string(), 1024, 768};
  EXPECT_EQ(save_profile(nowhere, kCurrentSettings, default_settings(), default_tables()), kProfileWriteError);
}

TEST_F(ProfileFilesTest, LevelValuesFromTheFileAreClamped) {
  first_run();
  std::string b = bytes();
  // bar level table[3] = 70000, flash table[4] = -9.
  b[1 + 12] = '\x70';
  // 70000 is 0x00011170, stored low byte first as 70 11 01 00. The top byte needs no change, since
  // a level up to 255 already has 0 there.
  b[1 + 13] = '\x11';
  b[1 + 14] = '\x01';
  // The flash table starts 1024 bytes into the record, and entry 4 is 16 bytes further on. -9 is
  // stored as F7 FF FF FF.
  b[1 + 1024 + 16] = '\xF7';
  b[1 + 1024 + 17] = b[1 + 1024 + 18] = b[1 + 1024 + 19] = '\xFF';
  write_bytes(b);
  AnalyzerSettings s{};
  ProfileTables t{};
  ProfileFiles f = files();
  ASSERT_EQ(load_profile(f, kCurrentSettings, s, t), 0);
  EXPECT_EQ(t.bar_level[3], 255);
  EXPECT_EQ(t.flash_level[4], 0);
}

TEST_F(ProfileFilesTest, HostileProfileCountIsBounded) {
  // The largest 32-bit int: code that walks the list must get a bounded count whatever the store
  // says.
  store_.set_string(kProfileListSection, "Number of Profiles", "2147483647");
  EXPECT_EQ(profile_count(store_), kMaxProfiles);
  store_.set_string(kProfileListSection, "Number of Profiles", "-4");
  EXPECT_EQ(profile_count(store_), 0);
  store_.set_string(kProfileListSection, "1", std::string(200, 'x').c_str());
  // The count must be 1 again before the names are read, because the -4 stored above counts as an
  // empty list. The 200-character name then comes back cut to 30.
  store_.set_int(kProfileListSection, "Number of Profiles", 1);
  EXPECT_EQ(profile_names(store_)[0].size(), 30u);
}

// Every truncated prefix of a good data file, then seeded byte flips: loads never crash, never
// read outside their buffers and keep level values in range.
TEST_F(ProfileFilesTest, TruncatedAndFlippedDataFiles) {
  first_run();
  ProfileFiles f = files();
  ASSERT_EQ(save_profile(f, "Third", default_settings(), marked(7)), 0);
  const std::string good = bytes();
  auto check = [&](const std::string& b) {
    write_bytes(b);
    // These names take three paths: record 1, record 3, and a name that is not in the list and so
    // falls back to record 1.
    for (const char* name : {kCurrentSettings, "Third", "absent"}) {
      AnalyzerSettings s{};
      // Starts from valid tables, because a load that fails leaves them untouched and the range
      // checks below still run.
      ProfileTables t = default_tables();
      const int r = load_profile(f, name, s, t);
      // A failing ASSERT in this lambda ends just the current call of check, not the loops that
      // call it.
      ASSERT_GE(r, 0);
      ASSERT_LE(r, 3);
      for (int i = 0; i < 256; ++i) {
        ASSERT_GE(t.bar_level[i], 0);
        ASSERT_LE(t.bar_level[i], 255);
        ASSERT_GE(t.flash_level[i], 0);
        ASSERT_LE(t.flash_level[i], 255);
      }
    }
  };
  for (size_t n = 0; n <= good.size(); n += (n < 16 || good.size() - n < 16) ? 1 : 509) check(good.substr(0, n));
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 rng(1234);
  for (int round = 0; round < 60; ++round) {
    std::string b = good;
    const int flips = 1 + static_cast<int>(rng() % 64);
    for (int k = 0; k < flips; ++k) b[rng() % b.size()] = static_cast<char>(rng());
    check(b);
  }
  // Deleting with a short data file moves only whole records and never extends the file.
  write_bytes(good.substr(0, 7000));
  // 7000 bytes hold the version byte, record 1 and 1879 bytes of record 2. Record 3 is not there
  // to be moved down, so the length stays as it is.
  delete_profile(f, kDefaultRedYellow);
  EXPECT_EQ(bytes().size(), 7000u);
}

// The value a missing key reads as differs from the built-in default for three of them.
TEST(RangedSettings, KeysDefaultsAndRangesAreThoseOfTheProfileFile) {
  // The columns are the key, the value a missing key reads as, the lowest and highest value, and
  // the rule. High starts at 1 and Low ends at 574, so there is room for a low bin below any valid
  // high one.
  settingtest::expect_rows(kRangedSettings, {
      {"Falloff", 14, 0, 75, SettingRule::clamped},          {"PeakChange", 80, 0, 255, SettingRule::clamped},
      {"Bar Width", 3, 1, 15, SettingRule::clamped},         {"X-Spacing", 1, 0, 10, SettingRule::clamped},
      {"Y-Spacing", 1, 1, 7, SettingRule::clamped},          {"High Frequency", 400, 1, 575, SettingRule::clamped},
      {"Low Frequency", 0, 0, 574, SettingRule::clamped},    {"Window Height", 61, 8, 258, SettingRule::clamped},
      {"Window Width", 300, 24, 16384, SettingRule::clamped}, {"Attach To", 0, 0, 2, SettingRule::clamped},
      {"Location", 0, 0, 1, SettingRule::clamped},
  });
}
