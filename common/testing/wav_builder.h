#pragma once
// Builds WAV file bytes for tests, chunk by chunk, and hands bytes to readers as a stdio stream.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_order.h"
#include "common/testing/memory_stream.h"

namespace wavtest {

inline std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  out.reserve(samples.size() * 2);
  for (int16_t s : samples) append_u16le(out, static_cast<uint16_t>(s));
  return out;
}

struct FmtFields {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  int block_align = -1;   // -1: channels * bits / 8
  uint32_t extra = 0;     // extension bytes after the 16 standard ones
  // With tag 0xFFFE and no `extra`: the 40-byte extensible form naming this subformat (1 = PCM)
  // with these valid bits (-1: the stored bits).
  uint16_t subformat = 1;
  int valid_bits = -1;
};

class WavBuilder {
 public:
  WavBuilder() {
    bytes_ = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  }
  WavBuilder& chunk(const char* id, const std::vector<uint8_t>& body, int64_t claimed_size = -1) {
    bytes_.insert(bytes_.end(), id, id + 4);
    append_u32le(bytes_, claimed_size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(claimed_size));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
  }
  WavBuilder& fmt(const FmtFields& f) {
    std::vector<uint8_t> body;
    const uint16_t align = f.block_align >= 0 ? static_cast<uint16_t>(f.block_align)
                                              : static_cast<uint16_t>(f.channels * f.bits / 8);
    append_u16le(body, f.tag);
    append_u16le(body, f.channels);
    append_u32le(body, f.rate);
    append_u32le(body, f.rate * align);
    append_u16le(body, align);
    append_u16le(body, f.bits);
    if (f.tag == 0xFFFE && f.extra == 0) {
      static const uint8_t guid_tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
      append_u16le(body, 22);
      append_u16le(body, f.valid_bits >= 0 ? static_cast<uint16_t>(f.valid_bits) : f.bits);
      append_u32le(body, f.channels == 2 ? 3 : 4);  // speaker positions: front left and right, or centre
      append_u16le(body, f.subformat);
      body.insert(body.end(), guid_tail, guid_tail + sizeof guid_tail);
      return chunk("fmt ", body);
    }
    if (f.extra >= 2) append_u16le(body, f.extra - 2);  // cbSize, then zeros
    body.resize(16 + f.extra, 0);
    return chunk("fmt ", body);
  }
  // A chunk of odd size followed by its pad byte, as RIFF writers store it.
  WavBuilder& padded_chunk(const char* id, const std::vector<uint8_t>& body) {
    chunk(id, body);
    if (body.size() % 2) bytes_.push_back(0);
    return *this;
  }
  WavBuilder& data(const std::vector<uint8_t>& body, int64_t claimed_size = -1) {
    return chunk("data", body, claimed_size);
  }
  WavBuilder& raw(const std::vector<uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // The bytes with the RIFF size filled in.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out = bytes_;
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    write_u32le(out.data() + 4, riff);
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// A 16-bit PCM file in the canonical layout.
inline std::vector<uint8_t> wav16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
  return WavBuilder().fmt({.channels = channels, .rate = rate}).data(pcm16_bytes(samples)).bytes();
}

inline bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first so that the file is closed even after a short write, and a failed close
  // also gives false.
  return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened gives the same empty result as an empty file.
inline std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

}  // namespace wavtest
