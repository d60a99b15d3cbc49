/*
 * Reads the system clock, converts between seconds since 1970 and the local time of day, and puts
 * the calling thread to sleep.
 */
#include "soiree/std_services.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

std::tm local_tm(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

}  // namespace

int64_t SystemClock::now() { return static_cast<int64_t>(std::time(nullptr)); }

LocalTime SystemClock::local(int64_t moment) {
  const std::tm tm = local_tm(static_cast<std::time_t>(moment));
  return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t SystemClock::today_at(int hour, int minute, int second) {
  std::tm tm = local_tm(std::time(nullptr));
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // With -1 mktime works out itself whether summer time holds at the new hour, which can differ
  // from now on a changeover day.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

void SystemClock::sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
