#pragma once
// The red, green and blue of a 0x00RRGGBB colour, taken apart and put together again: the one
// place the ramps, backgrounds and effects do their per-channel arithmetic.
#include <cstdint>

// The channel at bit `shift` (16 red, 8 green, 0 blue).
inline int channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
// Each value's low 8 bits.
inline uint32_t rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
         static_cast<uint32_t>(b & 0xFF);
}
// Every channel times k (0 <= k <= 1), truncated.
inline uint32_t scaled(uint32_t c, double k) {
  return rgb(static_cast<int>(channel(c, 16) * k), static_cast<int>(channel(c, 8) * k),
             static_cast<int>(channel(c, 0) * k));
}
// Every channel divided by 3.
inline uint32_t third(uint32_t c) { return rgb(channel(c, 16) / 3, channel(c, 8) / 3, channel(c, 0) / 3); }
