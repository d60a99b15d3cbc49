/*
 * Recolours ramps in place by straight-line fades and picks the player pixels used as border
 * colours. A random ramp is built one channel at a time, each pass laying knots and fading between
 * them.
 */
#include "colour_factory.h"

#include <algorithm>

void fade_ramp(ColourRamp& ramp, int a, int b) {
  a = clamp_level(a);
  b = clamp_level(b);
  if (a == b) return;
  const int lo = std::min(a, b), hi = std::max(a, b);
  double v[3], step[3];
  for (int c = 0; c < 3; ++c) {
    const int shift = 16 - 8 * c;
    v[c] = static_cast<double>((ramp[lo] >> shift) & 0xFF);
    step[c] = (static_cast<double>((ramp[hi] >> shift) & 0xFF) - v[c]) / (hi - lo);
  }
  // Both end colours were read before this loop writes. Channels truncate: 0 to 100 over four
  // entries gives 0, 25, 50, 75.
  for (int i = lo; i < hi; ++i) {
    ramp[i] = (static_cast<uint32_t>(v[0]) << 16) | (static_cast<uint32_t>(v[1]) << 8) | static_cast<uint32_t>(v[2]);
    for (int c = 0; c < 3; ++c) v[c] += step[c];
  }
}

namespace {
// Sets one channel of an entry; the channels after it (in red, green, blue order) are cleared.
void set_channel(uint32_t& entry, int pass, int value) {
  // Clearing the later channels drops the old ramp's colours, which the fades would otherwise
  // carry along.
  switch (pass) {
    case 0: entry = static_cast<uint32_t>(value) << 16; break;
    case 1: entry = (entry & 0xFF0000u) | (static_cast<uint32_t>(value) << 8); break;
    default: entry = (entry & 0xFFFF00u) | static_cast<uint32_t>(value); break;
  }
}
}  // namespace

void total_random_ramp(ColourRamp& ramp, Random& random) {
  for (int pass = 0; pass < 3; ++pass) {
    set_channel(ramp[0], pass, random.next() % 256);
    int a = 0;
    int b = 5 + random.next() % 45;
    while (a < 255) {
      set_channel(ramp[b], pass, random.next() % 256);
      // The fade covers all three channels, so a later pass also redraws the earlier ones straight
      // between its own knots.
      fade_ramp(ramp, a, b);
      a = b;
      b = std::min(255, b + 5 + random.next() % 45);
    }
  }
}

GuessPoints guess_points(int client_width, int client_height, Random& random) {
  GuessPoints p{};
  const int half = client_height / 2;
  // A height below 2 makes half zero, which the modulo cannot take. Height 116 gives rows 29 to
  // 86.
  p.y = (half != 0 ? random.next() % half : 0) + client_height / 4;
  if (random.next() & 1) {
    for (int i = 0; i < 3; ++i) p.x[i] = i;
  } else {
    for (int i = 0; i < 3; ++i) p.x[i] = client_width - 1 - i;
  }
  return p;
}
