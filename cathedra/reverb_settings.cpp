/*
 * One table of names, ranges and member pointers drives both loading and saving of the integer
 * settings, while the two file paths are handled by name.
 */
#include "reverb_settings.h"

const ReverbIntKey kReverbIntKeys[6] = {
    {"CathQuadMode", &ReverbSettings::spatial},
    {"CathMix", &ReverbSettings::mix, 0, 100},
    {"CathGain", &ReverbSettings::gain, 0, 200},
    {"CathForceMonoIn", &ReverbSettings::force_mono_in},
    {"CathForceMonoOut", &ReverbSettings::force_mono_out},
    {"CathForceHalfRate", &ReverbSettings::force_half_rate},
};

const ReverbIntKey& reverb_key(int ReverbSettings::*field) {
  for (const ReverbIntKey& k : kReverbIntKeys)
    if (k.field == field) return k;
  return kReverbIntKeys[0];  // every integer field has a key
}

ReverbSettings load_reverb_settings(SettingsStore& store) {
  const ReverbSettings defaults;
  ReverbSettings s;
  s.file1 = store.get_string(kCathedraSection, "CathFile", "");
  s.file2 = store.get_string(kCathedraSection, "CathFile2", "");
  // The table's min and max play no part here, so a caller that needs a value within them has to
  // check it itself.
  for (const ReverbIntKey& k : kReverbIntKeys)
    s.*k.field = read_decimal_setting(store, kCathedraSection, k.name, defaults.*k.field);
  return s;
}

void save_reverb_settings(SettingsStore& store, const ReverbSettings& s) {
  store.set_string(kCathedraSection, "CathFile", s.file1.c_str());
  store.set_string(kCathedraSection, "CathFile2", s.file2.c_str());
  for (const ReverbIntKey& k : kReverbIntKeys) store.set_int(kCathedraSection, k.name, s.*k.field);
}

std::string file_name_part(const std::string& path) {
  // Whichever separator comes last decides: "C:\rooms\hall.wav" and "C:hall.wav" both give
  // "hall.wav", and a path ending in a separator gives an empty string.
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
