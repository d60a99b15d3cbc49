#pragma once
// LZSS as the payload archives use it: a 4096-byte ring that starts all zero (not blanks), the write
// position starting at 4078 (4096 - 18), a flag byte announcing the next eight items least
// significant bit first (1 = literal byte, 0 = two-byte reference), a reference (b1, b2) meaning
// ring position b1 + 256 * (b2 >> 4) and length (b2 & 15) + 3, copied byte by byte so that a copy may
// overlap what it writes. Every output byte also goes into the ring. Decoding ends when the input
// is exhausted (also in the middle of an item); sizes stored elsewhere do not stop it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

constexpr size_t kLzssRingSize = 4096;
constexpr size_t kLzssMaxMatch = 18;
constexpr size_t kLzssMinMatch = 3;
constexpr size_t kLzssStartPosition = kLzssRingSize - kLzssMaxMatch;  // 4078

// Both file buffers of the unpacker are this size, so memory stays bounded for any input.
constexpr size_t kLzssFileBufferSize = 32000;

// Decodes a whole stream held in memory. The output never exceeds about 9 times the input
// (18 bytes per 2-byte reference), so the allocation is bounded by the input size.
std::vector<uint8_t> lzss_decode(std::span<const uint8_t> in);

// Decodes into a caller buffer: stops at the end of input or when `capacity` bytes are written.
// Returns the number of bytes written.
size_t lzss_decode_into(std::span<const uint8_t> in, uint8_t* out, size_t capacity);

struct LzssStreamResult {
  uint64_t bytes_in = 0;
  uint64_t bytes_out = 0;
  bool ok = true;  // false on a read or write error of either stream
};

// Streams `in` (from its current position to its end) through the decoder into `out`, reading and
// writing through two 32000-byte buffers.
LzssStreamResult lzss_decode_stream(std::FILE* in, std::FILE* out);

// Encodes for the decoder above: hash-chain matching over the last 4095 bytes (references may
// overlap the bytes they produce, so runs compress), lazy one-step match selection.
std::vector<uint8_t> lzss_encode(std::span<const uint8_t> in);
