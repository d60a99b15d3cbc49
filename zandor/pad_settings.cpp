#include "pad_settings.h"

#include <algorithm>
#include <cstdio>

#include "common/profile_int.h"

namespace {
int flag(int v) { return v != 0 ? 1 : 0; }
}  // namespace

char slot_key(int slot) {
  if (slot >= 1 && slot <= 9) return static_cast<char>('0' + slot);
  if (slot == 10) return '0';
  if (slot >= 11 && slot <= 30) return static_cast<char>('A' + (slot - 11));
  return 0;
}

std::string slot_ini_key(int slot) {
  char key[8];
  std::snprintf(key, sizeof key, "FX%02d", slot);
  return key;
}

void load_pad_settings(SettingsStore& store, PadSettings& s, SlotPaths& paths) {
  const char* sec = kZandorSection;
  s.volume = std::clamp(read_decimal_setting(store, sec, "FXVolume", 100), 0, kVolumeMax);
  s.start = std::clamp(read_decimal_setting(store, sec, "FXStart", 0), 0, kStartMax);
  s.multiple = flag(read_decimal_setting(store, sec, "FXMultiple", 0));
  s.reverse = flag(read_decimal_setting(store, sec, "FXReverse", 0));
  s.pingpong = flag(read_decimal_setting(store, sec, "FXPingpong", 0));
  const std::string delay = store.get_string(sec, "FXDelay", "15000,0");
  const size_t comma = delay.find(',');
  s.delay = std::clamp(parse_decimal_int(delay), kDelayMin, kDelayMax);
  s.delay_bpm = comma == std::string::npos ? 0 : flag(parse_decimal_int(std::string_view(delay).substr(comma + 1)));
  s.falloff = std::clamp(read_decimal_setting(store, sec, "FXFalloff", 100), 0, kFalloffMax);
  s.allow_8bit = flag(read_decimal_setting(store, sec, "FXAllow8Bit", 0));
  s.mix_volume = std::clamp(read_decimal_setting(store, sec, "FXMixVolume", 100), 0, kMixMax);
  s.samp_source = read_decimal_setting(store, sec, "FXSampSource", 0);
  s.samp_max = read_decimal_setting(store, sec, "FXSampMax", 300);
  for (int slot = 1; slot <= kPadSlots; ++slot)
    paths[slot - 1] = store.get_string(sec, slot_ini_key(slot).c_str(), "");
}

void save_pad_settings(SettingsStore& store, const PadSettings& s, const SlotPaths& paths) {
  const char* sec = kZandorSection;
  store.set_int(sec, "FXVolume", s.volume);
  store.set_int(sec, "FXStart", s.start);
  store.set_int(sec, "FXMultiple", s.multiple);
  store.set_int(sec, "FXReverse", s.reverse);
  store.set_int(sec, "FXPingpong", s.pingpong);
  char delay[32];
  std::snprintf(delay, sizeof delay, "%d,%d", s.delay, s.delay_bpm);
  store.set_string(sec, "FXDelay", delay);
  store.set_int(sec, "FXFalloff", s.falloff);
  store.set_int(sec, "FXAllow8Bit", s.allow_8bit);
  store.set_int(sec, "FXMixVolume", s.mix_volume);
  store.set_int(sec, "FXSampSource", s.samp_source);
  store.set_int(sec, "FXSampMax", s.samp_max);
  for (int slot = 1; slot <= kPadSlots; ++slot)
    store.set_string(sec, slot_ini_key(slot).c_str(), paths[slot - 1].c_str());
}
