#pragma once
// The length of a stdio stream, which stdio itself does not tell. Header-only, so that a
// deliverable that links nothing of the suite can use it too.
#include <cstdio>

// The stream's length in bytes, with its position kept; -1 when it cannot seek.
inline long stream_size(std::FILE* f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return size;
}
