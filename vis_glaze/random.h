#pragma once
// The analyzer's pseudo-random numbers: a small xorshift generator giving non-negative 31-bit
// values, cheap enough for Smoke's per-column draws.
#include <cstdint>

class Random {
 public:
  explicit Random(uint32_t seed = 1) { seed_with(seed); }
  void seed_with(uint32_t seed) { state_ = seed ? seed : 0x9E3779B9u; }
  int next() {
    uint32_t x = state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state_ = x;
    return static_cast<int>(x >> 1);
  }

 private:
  uint32_t state_ = 1;
};
