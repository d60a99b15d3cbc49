#include "ini_settings.h"

#include <windows.h>

#include <cstdio>

int IniSettings::get_int(const char* section, const char* key, int default_value) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, default_value, path_.c_str()));
}

void IniSettings::set_int(const char* section, const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileStringA(section, key, text, path_.c_str());
}

std::string IniSettings::get_string(const char* section, const char* key, const char* default_value) {
  char buffer[1024];
  GetPrivateProfileStringA(section, key, default_value, buffer, sizeof buffer, path_.c_str());
  return buffer;
}

void IniSettings::set_string(const char* section, const char* key, const char* value) {
  WritePrivateProfileStringA(section, key, value, path_.c_str());
}

void IniSettings::remove_key(const char* section, const char* key) {
  WritePrivateProfileStringA(section, key, nullptr, path_.c_str());
}

void IniSettings::remove_section(const char* section) {
  WritePrivateProfileStringA(section, nullptr, nullptr, path_.c_str());
}
