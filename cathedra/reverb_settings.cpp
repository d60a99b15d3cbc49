/*
 * Loads and saves the reverb's settings: the two paths go by hand, the integers through
 * kReverbIntKeys, so an entry added there is both read and written.
 */
#include "reverb_settings.h"

ReverbSettings load_reverb_settings(SettingsStore& store) {
  ReverbSettings s;
  s.file1 = store.get_string(kCathedraSection, "CathFile", "");
  s.file2 = store.get_string(kCathedraSection, "CathFile2", "");
  load_setting_table(store, kCathedraSection, kReverbIntKeys, s, SettingText::decimal);
  return s;
}

void save_reverb_settings(SettingsStore& store, const ReverbSettings& s) {
  store.set_string(kCathedraSection, "CathFile", s.file1.c_str());
  store.set_string(kCathedraSection, "CathFile2", s.file2.c_str());
  save_setting_table(store, kCathedraSection, kReverbIntKeys, s);
}

std::string file_name_part(const std::string& path) {
  // C:\irs\hall.wav gives hall.wav; a trailing separator gives an empty name.
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
