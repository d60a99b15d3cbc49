#pragma once
// Named profiles: the integer settings in a section of "vis_glaze.ini" (through a settings
// store) and the five tables in a 5120-byte record of "vis_glaze.dat" (through stdio), found by
// the profile's position in the list section.
#include <cstdio>
#include <string>
#include <vector>

#include "analyzer_settings.h"
#include "common/settings_store.h"

constexpr const char* kSettingsFileName = "vis_glaze.ini";
constexpr const char* kDataFileName = "vis_glaze.dat";
constexpr const char* kProfileListSection = "Classic Analyzer";
constexpr const char* kCurrentSettings = "Current Settings";
constexpr const char* kDefaultRedYellow = "Default Red & Yellow";
constexpr int kDataFileVersion = 1;
constexpr long kRecordBytes = 5120;
constexpr int kMaxProfileName = 30;
// A settings file may claim any profile count; we never look beyond this many list entries
// (the data file would be over 20 MB before that).
constexpr int kMaxProfiles = 4096;

enum ProfileResult {
  kProfileOk = 0,
  kProfileNoDataFile = 1,    // "File Error"
  kProfileWrongVersion = 2,  // "Wrong Version"
  kProfileNoRecord = 3,      // "No Profile"
  kProfileWriteError = 4,    // "File Write Error"
};

struct ProfileMessage {
  const char* text;
  const char* caption;
  bool warning;  // warning icon instead of the error icon
};
// The message box for a non-zero result, or nullptr for 0 and unknown codes.
const ProfileMessage* profile_message(int result);

// The two files of the profiles, beside the plug-in library.
struct ProfileFiles {
  SettingsStore& settings;
  std::string data_path;
  int screen_width = 1024;   // for clamping the floating position on load
  int screen_height = 768;
};

int profile_count(SettingsStore& store);
std::vector<std::string> profile_names(SettingsStore& store);

// Loads the named profile into `s` and `t`. The settings part is always read; the tables only
// when the record could be read whole (level values are clamped to 0..255).
int load_profile(ProfileFiles& files, const std::string& name, AnalyzerSettings& s, ProfileTables& t);
// The data-file part of a load, on an open stream: version byte, then record k (1-based) when the
// file holds it whole. Returns 0, 1 (no version byte), 2 (other version) or 3 (record missing);
// `t` changes only with 0.
int read_profile_record(std::FILE* f, int k, ProfileTables& t);
int save_profile(ProfileFiles& files, const std::string& name, const AnalyzerSettings& s, const ProfileTables& t);
void delete_profile(ProfileFiles& files, const std::string& name);
void save_position(SettingsStore& store, int x, int y);

// Record bytes <-> tables, little-endian signed 32-bit values.
void encode_record(const ProfileTables& t, unsigned char out[kRecordBytes]);
void decode_record(const unsigned char in[kRecordBytes], ProfileTables& t);
