/*
 * Stores named profiles in two places: integer settings in a section of the settings store, and
 * level and colour tables in fixed-size records of a binary file. A profile's 1-based place in the
 * name list is also its record number, so the list and the records must change in step. Loading
 * reads the settings first, then looks up the name to find the record. Saving reuses or appends a
 * list entry before writing both parts, and deleting moves the later names and records down by
 * one. No state is kept between calls.
 */
#include "profiles.h"

#include <cstdio>
#include <cstring>

#include "common/ascii_case.h"
#include "common/byte_order.h"
#include "file_size.h"

namespace {

// Indexed by result code minus 1, so the order must follow ProfileResult.
constexpr ProfileMessage kMessages[4] = {
    {"Error Accessing DAT File.\n\nFile may not exist or is 0 bytes.", "File Error", false},
    {"DAT File is from a higher version!\n\nTry using the lastest version\nof the plugin.", "Wrong Version", true},
    {"Error Accessing DAT File.\n\nThe file is shorter than expected.", "No Profile", false},
    {"Error Writing to DAT File.\n\nCheck for:\nfull drive\nwrite protected disk\nviruses\nwhatever",
     "File Write Error", false},
};

std::string key_of(int k) { return std::to_string(k); }

// An entry without a stored name reads as the current-settings name. Longer names are cut to 30
// characters, and the searches compare against this cut form.
std::string name_at(SettingsStore& store, int k) {
  std::string name = store.get_string(kProfileListSection, key_of(k).c_str(), kCurrentSettings);
  if (name.size() > static_cast<size_t>(kMaxProfileName)) name.resize(kMaxProfileName);
  return name;
}

// Byte 0 of the file is the version, so record 1 starts at 1 and record 3 at 10241.
long record_offset(int k) { return 1 + static_cast<long>(k - 1) * kRecordBytes; }

// Position of a name in the list, 1-based, or 0.
int find_exact(SettingsStore& store, const std::string& name) {
  const int n = profile_count(store);
  // Letter case counts here, unlike in save_profile. If a name is listed twice, the first entry
  // wins.
  for (int k = 1; k <= n; ++k)
    if (name_at(store, k) == name) return k;
  return 0;
}

constexpr const char* kBorderKeys[3] = {"BorderColor0", "BorderColor1", "BorderColor2"};
struct PlainKey {
  const char* key;
  int AnalyzerSettings::*field;
};
// Shared by read_section and write_section, so a field added here is both loaded and saved. The
// strings are the keys in users' files: after a renaming, old values are no longer found and read
// as 0.
constexpr PlainKey kPlainKeys[] = {
    {"LevelBase", &AnalyzerSettings::level_base},
    {"BackgroundDraw", &AnalyzerSettings::background},
    {"BarColourStyle", &AnalyzerSettings::bar_colour_style},
    {"PeakColourStyle", &AnalyzerSettings::peak_colour_style},
    {"Effect", &AnalyzerSettings::effect},
    {"Peak Effect", &AnalyzerSettings::peak_effect},
};

// The position lives in the list section, so it is common to all profiles. A value past the screen
// is brought back to 24 pixels inside the edge: on a screen 1024 wide, 1500 becomes 1000.
void read_position(ProfileFiles& f, AnalyzerSettings& s) {
  s.x_position = clamp_int(f.settings.get_int(kProfileListSection, "X Position", 200), -16384, 16384);
  s.y_position = clamp_int(f.settings.get_int(kProfileListSection, "Y Position", 100), -16384, 16384);
  if (s.x_position > f.screen_width) s.x_position = f.screen_width - 24;
  if (s.y_position > f.screen_height) s.y_position = f.screen_height - 24;
}

void read_section(SettingsStore& store, const std::string& name, AnalyzerSettings& s) {
  const char* sec = name.c_str();
  load_setting_table(store, sec, kRangedSettings, s, SettingText::profile_int);
  clamp_settings(s);  // the low bin below the high one
  for (int i = 0; i < 3; ++i) s.border_colours[i] = store.get_int(sec, kBorderKeys[i], 0);
  // Read after the clamping and taken as stored, so code that uses these fields must cope with any
  // integer.
  for (const PlainKey& k : kPlainKeys) s.*k.field = store.get_int(sec, k.key, 0);
  // With no key present, the left side is reversed and the right side is not.
  s.reverse_left = store.get_int(sec, "ReverseLeft", 1) != 0;
  s.reverse_right = store.get_int(sec, "ReverseRight", 0) != 0;
}

void write_section(SettingsStore& store, const std::string& name, const AnalyzerSettings& s) {
  const char* sec = name.c_str();
  save_setting_table(store, sec, kRangedSettings, s);
  for (int i = 0; i < 3; ++i) store.set_int(sec, kBorderKeys[i], s.border_colours[i]);
  for (const PlainKey& k : kPlainKeys) store.set_int(sec, k.key, s.*k.field);
  store.set_int(sec, "ReverseLeft", s.reverse_left ? 1 : 0);
  store.set_int(sec, "ReverseRight", s.reverse_right ? 1 : 0);
}

}  // namespace

const ProfileMessage* profile_message(int result) {
  return result >= 1 && result <= 4 ? &kMessages[result - 1] : nullptr;
}

// The count comes from an editable file; clamping it bounds the loops over the list.
int profile_count(SettingsStore& store) {
  return clamp_int(store.get_int(kProfileListSection, "Number of Profiles", 0), 0, kMaxProfiles);
}

std::vector<std::string> profile_names(SettingsStore& store) {
  std::vector<std::string> names;
  const int n = profile_count(store);
  for (int k = 1; k <= n; ++k) names.push_back(name_at(store, k));
  return names;
}

// The order of the five parts fixes the file layout, 1024 bytes each, and must match
// decode_record. Entry 2 of the peak ramp lands at 3 * 1024 + 8 = 3080.
void encode_record(const ProfileTables& t, unsigned char out[kRecordBytes]) {
  const uint32_t* parts[5] = {reinterpret_cast<const uint32_t*>(t.bar_level.data()),
                              reinterpret_cast<const uint32_t*>(t.flash_level.data()), t.bar_ramp.data(),
                              t.peak_ramp.data(), t.flash_ramp.data()};
  for (int p = 0; p < 5; ++p)
    for (int i = 0; i < 256; ++i) write_u32le(out + p * 1024 + i * 4, parts[p][i]);
}

// Copies level values as stored, even outside 0..255; read_profile_record clamps them afterwards.
void decode_record(const unsigned char in[kRecordBytes], ProfileTables& t) {
  for (int i = 0; i < 256; ++i) {
    t.bar_level[i] = read_i32le(in + i * 4);
    t.flash_level[i] = read_i32le(in + 1024 + i * 4);
    t.bar_ramp[i] = static_cast<uint32_t>(read_i32le(in + 2048 + i * 4));
    t.peak_ramp[i] = static_cast<uint32_t>(read_i32le(in + 3072 + i * 4));
    t.flash_ramp[i] = static_cast<uint32_t>(read_i32le(in + 4096 + i * 4));
  }
}

// The settings are replaced before the data file is opened, so they are new even when the result
// reports an error.
int load_profile(ProfileFiles& files, const std::string& name, AnalyzerSettings& s, ProfileTables& t) {
  read_position(files, s);
  read_section(files.settings, name, s);

  std::FILE* f = std::fopen(files.data_path.c_str(), "rb");
  if (!f) return kProfileNoDataFile;
  int k = find_exact(files.settings, name);
  // A name that is not listed takes the tables of the first record.
  if (k == 0) k = 1;
  const int result = read_profile_record(f, k, t);
  std::fclose(f);
  return result;
}

// The stream must stand at its start, because the version is read from the current position.
int read_profile_record(std::FILE* f, int k, ProfileTables& t) {
  const int version = std::fgetc(f);
  if (version == EOF) return kProfileNoDataFile;
  if (version != kDataFileVersion) return kProfileWrongVersion;
  if (k < 1 || k > kMaxProfiles) return kProfileNoRecord;
  const long size = stream_size(f);
  // The whole record must fit in the file: record 2 needs 5121 + 5120 = 10241 bytes.
  if (size < record_offset(k) + kRecordBytes || std::fseek(f, record_offset(k), SEEK_SET) != 0) return kProfileNoRecord;
  unsigned char record[kRecordBytes];
  if (std::fread(record, 1, kRecordBytes, f) == static_cast<size_t>(kRecordBytes)) {
    decode_record(record, t);
    // Level values index the colour and level tables: keep them inside 0..255.
    clamp_level_table(t.bar_level);
    clamp_level_table(t.flash_level);
  }
  return kProfileOk;
}

// Overwrites the profile if the name is listed in any letter case, otherwise appends it. The list
// and settings are written before the data file, so they stay changed if that file fails.
int save_profile(ProfileFiles& files, const std::string& name, const AnalyzerSettings& s, const ProfileTables& t) {
  SettingsStore& store = files.settings;
  const int n = profile_count(store);
  int k = 0;
  for (int i = 1; i <= n && k == 0; ++i) {
    const std::string stored = name_at(store, i);
    if (equal_ignoring_case(stored, name)) {
      k = i;
      // The list takes the new spelling, because load_profile and delete_profile look for an exact
      // match.
      if (stored != name) store.set_string(kProfileListSection, key_of(i).c_str(), name.c_str());
    }
  }
  if (k == 0) {
    // A full list is refused before anything has been written.
    if (n >= kMaxProfiles) return kProfileWriteError;
    k = n + 1;
    store.set_int(kProfileListSection, "Number of Profiles", k);
    store.set_string(kProfileListSection, key_of(k).c_str(), name.c_str());
  }
  write_section(store, name, s);

  // Open for update without truncating; create only when the file does not exist at all.
  std::FILE* f = std::fopen(files.data_path.c_str(), "r+b");
  if (!f) {
    // A file that can be read but not updated does exist, and opening it with "w+b" could empty
    // it, so this is reported as a write error.
    if (std::FILE* probe = std::fopen(files.data_path.c_str(), "rb")) {
      std::fclose(probe);
      return kProfileWriteError;
    }
    f = std::fopen(files.data_path.c_str(), "w+b");
  }
  if (!f) return kProfileWriteError;
  bool ok = true;
  // A new or empty file gets its version byte first, which puts record 1 at offset 1.
  if (stream_size(f) <= 0) {
    ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fputc(kDataFileVersion, f) != EOF;
  }
  if (ok && std::fseek(f, 0, SEEK_END) == 0) {
    // Seeking past the end of a shorter file: fill the gap so the record lands at its place.
    long size = std::ftell(f);
    static const unsigned char zeros[kRecordBytes] = {};
    // Fills at most one record's length per pass. With one record in the file (5121 bytes) and k =
    // 3, a single pass of 5120 zeros brings the size to 10241, where record 3 begins.
    while (ok && size >= 0 && size < record_offset(k)) {
      const long gap = std::min(record_offset(k) - size, kRecordBytes);
      ok = std::fwrite(zeros, 1, static_cast<size_t>(gap), f) == static_cast<size_t>(gap);
      size += gap;
    }
  }
  if (ok && std::fseek(f, record_offset(k), SEEK_SET) == 0) {
    unsigned char record[kRecordBytes];
    encode_record(t, record);
    ok = std::fwrite(record, 1, kRecordBytes, f) == static_cast<size_t>(kRecordBytes);
  }
  // Closing writes out buffered data and can fail, so it counts towards the result. It comes first
  // in the expression so that the stream is closed even after an earlier error.
  ok = (std::fclose(f) == 0) && ok;
  return ok ? kProfileOk : kProfileWriteError;
}

void delete_profile(ProfileFiles& files, const std::string& name) {
  SettingsStore& store = files.settings;
  const int n = profile_count(store);
  const int k = find_exact(store, name);
  if (k <= 1) return;  // not listed, or the first profile, which is never deleted
  store.remove_section(name.c_str());
  // Going upwards reads each name before the next step overwrites it. With n = 4 and k = 2, names
  // 3 and 4 move to 2 and 3, key 4 is removed and the count becomes 3.
  for (int i = k; i < n; ++i) store.set_string(kProfileListSection, key_of(i).c_str(), name_at(store, i + 1).c_str());
  store.remove_key(kProfileListSection, key_of(n).c_str());
  store.set_int(kProfileListSection, "Number of Profiles", n - 1);

  std::FILE* f = std::fopen(files.data_path.c_str(), "r+b");
  if (!f) return;
  unsigned char record[kRecordBytes];
  // Moves the records the same way as the names, to keep list place and record number equal.
  for (int i = k; i < n; ++i) {
    // Only whole records move; a short file keeps what it has.
    if (std::fseek(f, record_offset(i + 1), SEEK_SET) != 0 ||
        std::fread(record, 1, kRecordBytes, f) != static_cast<size_t>(kRecordBytes))
      break;
    // The seek back is also required by stdio between a read and a write on the same stream.
    if (std::fseek(f, record_offset(i), SEEK_SET) != 0 ||
        std::fwrite(record, 1, kRecordBytes, f) != static_cast<size_t>(kRecordBytes))
      break;
  }
  // truncate_stream needs a flushed stream.
  std::fflush(f);
  // With n = 4 this keeps 1 + 3 * 5120 = 15361 bytes; a file already shorter is left alone.
  const long keep = record_offset(n);  // header byte and the remaining n - 1 records
  if (stream_size(f) > keep) truncate_stream(f, keep);
  std::fclose(f);
}

// Stores the values unclamped under the keys that read_position reads; limits are applied on
// loading.
void save_position(SettingsStore& store, int x, int y) {
  store.set_int(kProfileListSection, "X Position", x);
  store.set_int(kProfileListSection, "Y Position", y);
}
