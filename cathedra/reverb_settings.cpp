#include "reverb_settings.h"

namespace {

struct IntKey {
  const char* name;
  int ReverbSettings::*field;
  int default_value;
};

constexpr IntKey kIntKeys[] = {
    {"CathQuadMode", &ReverbSettings::spatial, 0},
    {"CathMix", &ReverbSettings::mix, 0},
    {"CathGain", &ReverbSettings::gain, 100},
    {"CathForceMonoIn", &ReverbSettings::force_mono_in, 0},
    {"CathForceMonoOut", &ReverbSettings::force_mono_out, 0},
    {"CathForceHalfRate", &ReverbSettings::force_half_rate, 0},
};

}  // namespace

ReverbSettings load_reverb_settings(SettingsStore& store) {
  ReverbSettings s;
  s.file1 = store.get_string(kCathedraSection, "CathFile", "");
  s.file2 = store.get_string(kCathedraSection, "CathFile2", "");
  for (const IntKey& k : kIntKeys) s.*k.field = read_decimal_setting(store, kCathedraSection, k.name, k.default_value);
  return s;
}

void save_reverb_settings(SettingsStore& store, const ReverbSettings& s) {
  store.set_string(kCathedraSection, "CathFile", s.file1.c_str());
  store.set_string(kCathedraSection, "CathFile2", s.file2.c_str());
  for (const IntKey& k : kIntKeys) store.set_int(kCathedraSection, k.name, s.*k.field);
}

std::string file_name_part(const std::string& path) {
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
