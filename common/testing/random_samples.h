#pragma once
// Reproducible noise for tests: `count` 16-bit samples drawn evenly from [lowest, highest], the
// same for the same seed.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<int16_t> random_samples(size_t count, unsigned seed, int lowest, int highest) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(lowest, highest);
  std::vector<int16_t> s(count);
  for (int16_t& v : s) v = static_cast<int16_t>(d(rng));
  return s;
}
