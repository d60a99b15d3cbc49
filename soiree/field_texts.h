#pragma once
// Texts of the main window's fields and title.
#include <cstdint>
#include <string>

struct AlarmSettings {
  int on = 0;      // 1 armed, 0 off
  int list = 1;    // 1 main list, 2 support list
  int action = 1;  // 0 PARTY, 1 HOME
  int hour = 0, minute = 0, second = 0;  // local time, 0-23 / 0-59 / 0-59
};

// "%d - %2.2d:%2.2d": a line number (or entry count) and the hours and minutes of `seconds`.
std::string time_field_text(int number, int64_t seconds);
// "%s%s: %2.2d:%2.2d:%2.2d" when armed, else "Alarm off".
std::string alarm_field_text(const AlarmSettings& alarm);
// The main window's title for text `t`; `version` is the player's answer when a player is known.
std::string main_window_title(bool has_player, int version, const std::string& t);
