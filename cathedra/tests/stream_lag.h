#pragma once
// Where a response's impulse sits, measured from the output of a stream: the lag (0..199 frames)
// at which the left output correlates best with the left input, from frame `from` on.
#include <cstddef>
#include <cstdint>
#include <vector>

inline long lag_of(const std::vector<int16_t>& in, const std::vector<int16_t>& out, size_t from) {
  long best = -1;
  double best_score = 0;
  for (long lag = 0; lag < 200; ++lag) {
    double score = 0;
    for (size_t i = from; i < in.size() / 2; ++i) score += double(out[2 * i]) * in[2 * (i - static_cast<size_t>(lag))];
    if (score > best_score) best_score = score, best = lag;
  }
  return best;
}
