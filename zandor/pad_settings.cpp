/*
 * Moves the settings and slot paths between memory and the INI store by walking kPadFields, so
 * load and save share one list of keys. The two delay fields share a key, so both walks treat them
 * apart from the rest.
 */
#include "pad_settings.h"

#include <cstdio>

#include "common/profile_int.h"

namespace {
// Also supplies the default when loading: an absent key reads as "15000,0" and goes through the
// same parsing as a stored one.
std::string delay_text(const PadSettings& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", s.delay, s.delay_bpm);
  return text;
}
}  // namespace

// Slot 20 gives 'A' + 9 = 'J'; slot 31, the quick sample, gives 0.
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
  const PadSettings defaults;
  for (const PadField& f : kPadFields) {
    const PadParam param = pad_param(f);
    if (param != PadParam::delay && param != PadParam::delay_bpm) load_setting(store, sec, f, s, SettingText::decimal);
  }
  // "FXDelay" holds the delay and, after a comma, the readout flag.
  const std::string delay = store.get_string(sec, pad_field(PadParam::delay).key, delay_text(defaults).c_str());
  const size_t comma = delay.find(',');
  s.delay = pad_field(PadParam::delay).bring(parse_decimal_int(delay));
  // A value without a comma, such as "9000", leaves the readout in ms.
  s.delay_bpm = comma == std::string::npos
                    ? 0
                    : pad_field(PadParam::delay_bpm).bring(parse_decimal_int(std::string_view(delay).substr(comma + 1)));
  for (int slot = 1; slot <= kPadSlots; ++slot)
    paths[slot - 1] = store.get_string(sec, slot_ini_key(slot).c_str(), "");
}

void save_pad_settings(SettingsStore& store, const PadSettings& s, const SlotPaths& paths) {
  const char* sec = kZandorSection;
  for (const PadField& f : kPadFields) {
    // The delay entry writes both numbers; delay_bpm is skipped so that it can't overwrite them.
    const PadParam param = pad_param(f);
    if (param == PadParam::delay)
      store.set_string(sec, f.key, delay_text(s).c_str());
    else if (param != PadParam::delay_bpm)
      save_setting(store, sec, f, s);
  }
  for (int slot = 1; slot <= kPadSlots; ++slot)
    store.set_string(sec, slot_ini_key(slot).c_str(), paths[slot - 1].c_str());
}
