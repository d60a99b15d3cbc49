#pragma once
// The settings file as the plug-ins see it: named sections of keys. The Win32 shells back it
// with private-profile calls on "plugin.ini"; tests use MemorySettings.
#include <map>
#include <string>

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The key's integer value, or `default_value` when the key is absent or empty.
  virtual int get_int(const char* section, const char* key, int default_value) = 0;
  // Writes the value as decimal text ("%d").
  virtual void set_int(const char* section, const char* key, int value) = 0;
  virtual std::string get_string(const char* section, const char* key, const char* default_value) = 0;
  virtual void set_string(const char* section, const char* key, const char* value) = 0;
};

// A key whose value is text turned into an integer (parse_decimal_int): an absent key gives
// `default_value`, an empty one 0.
int read_decimal_setting(SettingsStore& store, const char* section, const char* key, int default_value);

// In-memory store holding the texts exactly as a settings file would.
class MemorySettings : public SettingsStore {
 public:
  int get_int(const char* section, const char* key, int default_value) override;
  void set_int(const char* section, const char* key, int value) override;
  std::string get_string(const char* section, const char* key, const char* default_value) override;
  void set_string(const char* section, const char* key, const char* value) override;

  // The raw text stored under a key, or nullptr.
  const std::string* raw(const std::string& section, const std::string& key) const;
  size_t key_count(const std::string& section) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> sections_;
};
