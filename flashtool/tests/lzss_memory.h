#pragma once
// The streaming decoder run from memory into memory, for checking it against the others.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "flashtool/lzss.h"

struct MemoryDecode {
  LzssStreamResult result;
  std::vector<uint8_t> out;
};

// `packed` must not be empty (a memory stream over no bytes cannot be opened everywhere).
inline MemoryDecode lzss_decode_in_memory(std::span<const uint8_t> packed) {
  MemoryDecode d;
  std::FILE* in = fmemopen(const_cast<uint8_t*>(packed.data()), packed.size(), "rb");
  char* written = nullptr;
  size_t written_size = 0;
  std::FILE* out = open_memstream(&written, &written_size);
  d.result = lzss_decode_stream(in, out);
  std::fclose(in);
  std::fclose(out);
  d.out.assign(written, written + written_size);
  std::free(written);
  return d;
}
