#pragma once
// What the fuzz entry points share: a property check that stops the run with a message (libFuzzer
// then keeps the input as a crash), and a read-only stdio stream over the input bytes, which is
// how the readers take their files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

// The bytes as a file opened for binary reading; null for an empty input (a stream over no bytes
// cannot be made in memory everywhere).
class FuzzFile {
 public:
  FuzzFile(const uint8_t* data, size_t size) : bytes_(data, data + size) {
    if (size > 0) file_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
  }
  ~FuzzFile() {
    if (file_) std::fclose(file_);
  }
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::vector<uint8_t> bytes_;
  std::FILE* file_ = nullptr;
};
