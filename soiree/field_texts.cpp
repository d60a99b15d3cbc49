/*
 * Formats numbers, alarm settings and the player's version into short display texts, without
 * keeping any state.
 */
#include "soiree/field_texts.h"

#include <cstdio>

std::string time_field_text(int number, int64_t seconds) {
  const int64_t hours = seconds / 3600;
  // Leftover seconds are dropped: 5430 gives 1 hour and 90 - 60 = 30 minutes.
  const int64_t minutes = seconds / 60 - hours * 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d - %2.2lld:%2.2lld", number, static_cast<long long>(hours),
                static_cast<long long>(minutes));
  return buf;
}

std::string alarm_field_text(const AlarmSettings& a) {
  if (a.on != 1) return "Alarm off";
  char buf[64];
  // Action 0 with list 2 at 7:05:00 gives "PS: 07:05:00".
  std::snprintf(buf, sizeof buf, "%s%s: %2.2d:%2.2d:%2.2d", a.action == 0 ? "P" : "H", a.list == 2 ? "S" : "M",
                a.hour, a.minute, a.second);
  return buf;
}

std::string main_window_title(bool has_player, int version, const std::string& t) {
  char buf[64];
  if (has_player) {
    // The version appears in hexadecimal, so 6400 reads 1900; the text is appended outside the
    // fixed buffer and cannot be cut.
    std::snprintf(buf, sizeof buf, "%s %x - ", "Soiree -", static_cast<unsigned>(version));
    return buf + t;
  }
  return std::string("Soiree - Start WinAmp to be able to play music!") + " - " + t;
}
