/*
 * Keeps settings as text in nested maps, section first and key second, and converts integers on
 * the way in and out. Both getters use one lookup that tells an absent key (null) from an empty
 * one.
 */
#include "settings_store.h"

#include <cstdio>

#include "profile_int.h"

int read_decimal_setting(SettingsStore& store, const char* section, const char* key, int default_value) {
  // The default travels as text: -1 is handed over as "-1" and, if the store returns it, parsed
  // like a stored value.
  return parse_decimal_int(store.get_string(section, key, std::to_string(default_value).c_str()));
}

int MemorySettings::get_int(const char* section, const char* key, int default_value) {
  const std::string* text = raw(section, key);
  return text ? profile_int_or(*text, true, default_value) : default_value;
}

void MemorySettings::set_int(const char* section, const char* key, int value) {
  // The longest value, "-2147483648", takes 12 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  sections_[section][key] = text;
}

std::string MemorySettings::get_string(const char* section, const char* key, const char* default_value) {
  const std::string* text = raw(section, key);
  return text ? *text : std::string(default_value);
}

void MemorySettings::set_string(const char* section, const char* key, const char* value) {
  sections_[section][key] = value;
}

const std::string* MemorySettings::raw(const std::string& section, const std::string& key) const {
  // Uses find because indexing would add an empty section on a mere read.
  auto s = sections_.find(section);
  if (s == sections_.end()) return nullptr;
  auto k = s->second.find(key);
  return k == s->second.end() ? nullptr : &k->second;
}

size_t MemorySettings::key_count(const std::string& section) const {
  auto s = sections_.find(section);
  return s == sections_.end() ? 0 : s->second.size();
}
