#pragma once
// The one form of the plug-ins' settings tables: each entry names the INI key of an integer
// setting, the member of the settings record it feeds, the value an absent key gives, the range
// the controls offer and what loading does with a stored value. Load, save, lookup and clamp
// are written once here; each deliverable keeps only its table.
//
//   inline constexpr SettingKey<Mine> kMyKeys[] = {
//       {"Volume", &Mine::volume, 100, 0, 100, SettingRule::clamped},
//       {"Loop", &Mine::loop, 0, 0, 1, SettingRule::flag},
//   };
//   load_setting_table(store, "Mine", kMyKeys, record, SettingText::decimal);
#include <cstddef>

#include "common/settings_store.h"

enum class SettingRule {
  as_stored,    // a stored value is taken as it is
  clamped,      // a stored value is pulled into [min, max]
  flag,         // any stored value other than 0 reads as 1
  keeps_value,  // as_stored, and an absent key leaves the member as it was
};

// How a key's text becomes a number: the private-profile reading (SettingsStore::get_int), or
// decimal text that may be followed by anything (read_decimal_setting: an empty key reads 0).
enum class SettingText { profile_int, decimal };

template <class Record, class Value = int>
struct SettingKey {
  const char* key;
  Value Record::*member;
  Value default_value;
  Value min = 0;
  Value max = 1;
  SettingRule rule = SettingRule::as_stored;

  constexpr Value clamp(Value v) const { return v < min ? min : v > max ? max : v; }
  // A value as loading takes it.
  constexpr Value bring(Value v) const {
    if (rule == SettingRule::clamped) return clamp(v);
    if (rule == SettingRule::flag) return v != 0 ? 1 : 0;
    return v;
  }
};

// The entry of `member`. Callers name members of the table; for any other the first entry is
// given back.
template <class Record, class Value, size_t N>
constexpr const SettingKey<Record, Value>& setting_key(const SettingKey<Record, Value> (&table)[N],
                                                       Value Record::*member) {
  for (const SettingKey<Record, Value>& k : table)
    if (k.member == member) return k;
  return table[0];
}

template <class Record, class Value>
void load_setting(SettingsStore& store, const char* section, const SettingKey<Record, Value>& k, Record& record,
                  SettingText text) {
  const Value absent = k.rule == SettingRule::keeps_value ? record.*k.member : k.default_value;
  const Value stored = text == SettingText::profile_int ? store.get_int(section, k.key, absent)
                                                        : read_decimal_setting(store, section, k.key, absent);
  record.*k.member = k.bring(stored);
}

// Writes the member as "%d".
template <class Record, class Value>
void save_setting(SettingsStore& store, const char* section, const SettingKey<Record, Value>& k,
                  const Record& record) {
  store.set_int(section, k.key, record.*k.member);
}

// Every key of the table, in its order.
template <class Record, class Value, size_t N>
void load_setting_table(SettingsStore& store, const char* section, const SettingKey<Record, Value> (&table)[N],
                        Record& record, SettingText text) {
  for (const SettingKey<Record, Value>& k : table) load_setting(store, section, k, record, text);
}

template <class Record, class Value, size_t N>
void save_setting_table(SettingsStore& store, const char* section, const SettingKey<Record, Value> (&table)[N],
                        const Record& record) {
  for (const SettingKey<Record, Value>& k : table) save_setting(store, section, k, record);
}

// Every member of the table at its default (keeps_value ones too).
template <class Record, class Value, size_t N>
void set_setting_defaults(const SettingKey<Record, Value> (&table)[N], Record& record) {
  for (const SettingKey<Record, Value>& k : table) record.*k.member = k.default_value;
}
