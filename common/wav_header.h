#pragma once
// The canonical 44-byte header of a PCM WAV file ("RIFF", "WAVE", a 16-byte "fmt " chunk, then
// "data"), the one writer of it for every program of the suite. Header only, so that programs
// that link nothing else of the suite can use it too.
//
//   uint8_t header[kWavHeaderBytes];
//   make_wav_header(header, channels, sample_rate, data_bytes);        // 16-bit samples
//   make_wav_header(header, 1, 11025, data_bytes, 8);                  // unsigned 8-bit samples
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_order.h"

constexpr size_t kWavHeaderBytes = 44;

// Fills `h` for `data_bytes` bytes of integer PCM samples of `bits_per_sample` bits (8 or 16).
inline void make_wav_header(uint8_t (&h)[kWavHeaderBytes], int channels, uint32_t sample_rate, uint32_t data_bytes,
                            int bits_per_sample = 16) {
  const auto ch = static_cast<uint16_t>(channels);
  const auto block_align = static_cast<uint16_t>(ch * (bits_per_sample / 8));
  std::memcpy(h, "RIFF", 4);
  write_u32le(h + 4, data_bytes + 36);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  write_u32le(h + 16, 16);
  write_u16le(h + 20, 1);  // integer PCM
  write_u16le(h + 22, ch);
  write_u32le(h + 24, sample_rate);
  write_u32le(h + 28, sample_rate * block_align);
  write_u16le(h + 32, block_align);
  write_u16le(h + 34, static_cast<uint16_t>(bits_per_sample));
  std::memcpy(h + 36, "data", 4);
  write_u32le(h + 40, data_bytes);
}
