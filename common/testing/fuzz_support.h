#pragma once
// What the fuzz entry points share: a property check that stops the run with a message (libFuzzer
// then keeps the input as a crash), and a read-only stdio stream over the input bytes, which is
// how the readers take their files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/testing/memory_stream.h"

#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

// The bytes as a file opened for binary reading; null for an empty input (a stream over no bytes
// cannot be made in memory everywhere, and a temporary file for every run would be slow).
class FuzzFile : public MemoryStream {
 public:
  FuzzFile(const uint8_t* data, size_t size)
      : MemoryStream(size ? std::string(reinterpret_cast<const char*>(data), size) : std::string(),
                     /*null_when_empty=*/true) {}
};
