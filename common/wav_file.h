#pragma once
// RIFF WAVE files as the DSP plug-ins read and write them: the header reader shared by the pad
// plug-in and the reverb, the in-place widening of 8-bit samples and the 44-byte header of a
// recording.
//
// Every field is little-endian and decoded byte by byte. All access goes through a stdio stream
// opened in binary mode, so tests can hand in bytes through fmemopen.
//
// Usage (reading):
//   WavFormat format{};
//   uint32_t data_size = 0;
//   const uint32_t offset = read_wav_header(f, allow_8bit, format, data_size);
//   if (offset == 0) ... not usable ...
//   frames = data_size / format.block_align;
//   frame k lives at offset + k * format.channels * format.sample_bytes
// The "data" size is the file's claim, not a promise: readers must size allocations with
// wav_bytes_in_file() and trust only the byte counts fread returns.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "common/wav_header.h"

// What the reader keeps of the "fmt " chunk. Written only when a "fmt " chunk is accepted.
struct WavFormat {
  uint16_t channels = 0;      // 1 or 2
  uint32_t sample_rate = 0;   // 22050 or 44100
  uint16_t block_align = 0;   // bytes per stored frame, as the file says (never 0 once accepted)
  uint16_t sample_bytes = 0;  // 1 (unsigned 8-bit, 128 = silence) or 2 (signed 16-bit)
};

// Why a header was or was not accepted. Only tests and diagnostics look at the reason; the
// players of the files only ever see "usable" or "not usable".
enum class WavHeaderStatus {
  usable,
  end_of_file,  // the file ended cleanly between chunks before any "data" chunk
  truncated,    // the file ended inside a field that had begun
  bad_value,    // wrong magic, unsupported format, "data" before "fmt ", or too many chunks
};

struct WavHeaderResult {
  WavHeaderStatus status = WavHeaderStatus::bad_value;
  uint32_t data_offset = 0;  // position of the first sample byte; 0 unless usable
  uint32_t data_size = 0;    // the "data" chunk's size field; 0 unless usable
};

// The chunk walk stops after this many chunks before "data", so a file built of endless tiny
// chunks cannot keep an audio thread busy.
constexpr int kWavMaxChunks = 1024;

// What a "fmt " chunk says, for a reader to judge: the 16 bytes every such chunk starts with and,
// for the extensible form (tag 0xFFFE, at least 40 bytes), the format its subformat names.
struct WavFmtChunk {
  uint32_t size = 0;         // the chunk's size field
  uint16_t tag = 0;          // 1 integer PCM, 3 float, 0xFFFE extensible, others compressed
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint32_t byte_rate = 0;    // average bytes per second, as the file says
  uint16_t block_align = 0;
  uint16_t bits = 0;         // bits per stored sample
  uint16_t valid_bits = 0;   // extensible only: bits of each stored sample that carry the signal
  uint16_t subformat = 0;    // extensible only: 1 PCM, 3 float, ... (from the subformat's first two
                             // bytes when the rest is the standard audio subformat); 0 = none or unknown
  bool complete = true;      // false: the file ended inside the chunk's first 16 bytes (40 for the
                             // extensible form)
};

// Walks the chunks of a RIFF WAVE file from the stream's current position up to "data", handing
// every "fmt " chunk to `accept` (false ends the walk: bad_value). `pad_odd_chunks`: whether a chunk
// of odd size is followed by a pad byte, as RIFF writers do. A chunk that claims to reach past what
// a stream offset can address ends the walk as the end of the file would, so a hostile size can
// never send a seek backwards. On success the stream is positioned at the first sample.
WavHeaderResult walk_wav_chunks(std::FILE* file, bool pad_odd_chunks,
                                const std::function<bool(const WavFmtChunk&)>& accept);
// The same walk over the first `size` bytes of a file held in memory (offsets from their start):
// whatever lies past them reads as the end of the file.
WavHeaderResult walk_wav_chunks(const uint8_t* bytes, size_t size, bool pad_odd_chunks,
                                const std::function<bool(const WavFmtChunk&)>& accept);

// Reads the header from the stream's current position (normally the start). Accepts integer PCM
// (format tag 1, or the extensible form with the PCM subformat and all stored bits valid) with 1
// or 2 channels at 22050 or 44100 Hz and 16 bits, or 8 bits when `allow_8bit` is set, and a
// non-zero block align. Unknown chunks are skipped, with the pad byte after an odd size; extension
// bytes of "fmt " are skipped; chunks after "data" are never looked at. A "data" chunk that comes
// before any accepted "fmt " chunk makes the file not usable (its samples would be read with
// whatever format the caller held before). On success the stream is positioned at the first
// sample.
WavHeaderResult inspect_wav_header(std::FILE* file, bool allow_8bit, WavFormat& format);

// The same, in the form the players use: the data offset (0 = not usable), the data size in
// `data_size` (left unchanged when not usable).
uint32_t read_wav_header(std::FILE* file, bool allow_8bit, WavFormat& format, uint32_t& data_size);

// How many of the `data_size` bytes claimed from `data_offset` on are really in the file (the
// claim cut at the end of the file). Leaves the stream positioned at `data_offset`.
uint32_t wav_bytes_in_file(std::FILE* file, uint32_t data_offset, uint32_t data_size);

// Widens `count` unsigned 8-bit samples stored in the first `count` bytes of `buffer` into
// signed 16-bit samples in place: b becomes (b - 128) * 256. The buffer must hold `count`
// 16-bit samples. Works from the last sample to the first so no unread byte is overwritten.
void convert_u8_to_s16(int16_t* buffer, size_t count);

// The 44-byte header of a 16-bit PCM recording: make_wav_header in common/wav_header.h.

// Writes that header at the start of the file (seeks to 0 first) and flushes. False when the
// seek, write or flush fails.
bool write_wav_header(std::FILE* file, int channels, uint32_t sample_rate, uint32_t data_bytes);
