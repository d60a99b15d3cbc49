#pragma once
// The reverb's settings as the dialog edits them and "plugin.ini" keeps them.
#include <string>

#include "common/setting_table.h"
#include "common/settings_store.h"

constexpr const char* kCathedraSection = "Cathedra";

struct ReverbSettings {
  std::string file1;        // CathFile: the impulse response (both channels of a stereo file)
  std::string file2;        // CathFile2: spatial mode only, the responses to the right input
  int spatial = 0;          // CathQuadMode: four-way convolution
  int mix = 0;              // CathMix: dry level, percent (0-100)
  int gain = 100;           // CathGain: reverberated level, percent (0-200)
  int force_mono_in = 0;    // CathForceMonoIn
  int force_mono_out = 0;   // CathForceMonoOut
  int force_half_rate = 0;  // CathForceHalfRate
  int low_latency = 0;      // CathLowLatency: the engine without delay

  bool operator==(const ReverbSettings&) const = default;
};

// The integer keys, the fields they feed, their defaults (those of the record above) and the
// ranges the dialog offers (flags: 0 or 1). Stored values load as they are.
using ReverbIntKey = SettingKey<ReverbSettings>;
inline constexpr ReverbIntKey kReverbIntKeys[] = {
    {"CathQuadMode", &ReverbSettings::spatial, 0},
    {"CathMix", &ReverbSettings::mix, 0, 0, 100},
    {"CathGain", &ReverbSettings::gain, 100, 0, 200},
    {"CathForceMonoIn", &ReverbSettings::force_mono_in, 0},
    {"CathForceMonoOut", &ReverbSettings::force_mono_out, 0},
    {"CathForceHalfRate", &ReverbSettings::force_half_rate, 0},
    {"CathLowLatency", &ReverbSettings::low_latency, 0},
};
constexpr const ReverbIntKey& reverb_key(int ReverbSettings::*field) { return setting_key(kReverbIntKeys, field); }

// The nine keys of section "Cathedra" with their defaults for absent keys.
ReverbSettings load_reverb_settings(SettingsStore& store);
// All nine keys: the paths as they are, the others as "%d".
void save_reverb_settings(SettingsStore& store, const ReverbSettings& s);

// The dry level as the processing call applies it: mix x 0.01.
inline float mix_factor_of(int mix) { return static_cast<float>(mix * 0.01); }

// The name part of a path: what follows the last '\' or ':' (the whole path when neither occurs).
std::string file_name_part(const std::string& path);
