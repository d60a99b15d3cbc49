/*
 * Builds the short texts for slider positions; the delay text first turns its position into
 * milliseconds on the exponential curve and, in bpm mode, divides a minute by the result.
 */
#include "pad_readouts.h"

#include <cmath>
#include <cstdio>

double delay_milliseconds(int delay_position) {
  return std::pow(10.0, delay_position * 0.0001999978000241997);
}

std::string start_readout(int start) {
  char text[32];
  // The position counts tenths of a percent, so 505 reads "50.5%".
  std::snprintf(text, sizeof text, "%3.1f%%", start * 0.1);
  return text;
}

std::string delay_readout(int delay_position, bool bpm) {
  const double ms = delay_milliseconds(delay_position);
  char text[32];
  if (!bpm) {
    std::snprintf(text, sizeof text, "%4.0fms", ms);
  } else if (ms > 60.01) {
    // Anything faster than 999 beats a minute would not fit the three places.
    std::snprintf(text, sizeof text, "%3.0fbpm", 60000.0 / ms);
  } else {
    return "^^^bpm";
  }
  return text;
}

std::string falloff_readout(int falloff) {
  char text[32];
  std::snprintf(text, sizeof text, "%3d%%", falloff);
  return text;
}
