/*
 * Holds only the INI file's path; values are not cached, so each read or write goes through the
 * system's profile calls with that path.
 */
#pragma once
// SettingsStore on a private-profile (INI) file.
#include <string>

#include "common/settings_store.h"

class IniSettings : public SettingsStore {
 public:
  explicit IniSettings(std::string path) : path_(std::move(path)) {}
  // Read as text through get_string and then parsed.
  int get_int(const char* section, const char* key, int default_value) override;
  void set_int(const char* section, const char* key, int value) override;
  std::string get_string(const char* section, const char* key, const char* default_value) override;
  // A null value deletes the key.
  void set_string(const char* section, const char* key, const char* value) override;
  void remove_key(const char* section, const char* key) override;
  void remove_section(const char* section) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
