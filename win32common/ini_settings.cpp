#include "ini_settings.h"

#include <windows.h>

#include <cstdio>

#include "common/profile_int.h"

// The text through the one portable reader, so that the plug-ins read a file here exactly as their
// tests read it from memory.
int IniSettings::get_int(const char* section, const char* key, int default_value) {
  return profile_int_or(get_string(section, key, ""), true, default_value);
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
