#include "wav_file.h"

#include <climits>
#include <cstring>

#include "byte_order.h"

namespace {

enum class Read { complete, nothing, partial };

Read read_exact(std::FILE* file, uint8_t* bytes, size_t count) {
  const size_t got = std::fread(bytes, 1, count, file);
  if (got == count) return Read::complete;
  return got == 0 ? Read::nothing : Read::partial;
}


bool is_id(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

WavHeaderResult fail(WavHeaderStatus why) { return WavHeaderResult{why, 0, 0}; }

WavHeaderStatus status_of_short(Read r, bool clean_end_allowed) {
  return r == Read::nothing && clean_end_allowed ? WavHeaderStatus::end_of_file : WavHeaderStatus::truncated;
}

// The accepted "fmt " body, or false when the values are outside what the players handle.
bool accept_format(const uint8_t* body, bool allow_8bit, WavFormat& out) {
  const uint16_t tag = read_u16le(body);
  const uint16_t channels = read_u16le(body + 2);
  const uint32_t rate = read_u32le(body + 4);
  const uint16_t block_align = read_u16le(body + 12);
  const uint16_t bits = read_u16le(body + 14);
  if (tag != 1) return false;
  if (channels != 1 && channels != 2) return false;
  if (rate != 22050 && rate != 44100) return false;
  if (bits != 16 && !(bits == 8 && allow_8bit)) return false;
  if (block_align == 0) return false;
  out.channels = channels;
  out.sample_rate = rate;
  out.block_align = block_align;
  out.sample_bytes = static_cast<uint16_t>(bits / 8);
  return true;
}

}  // namespace

WavHeaderResult inspect_wav_header(std::FILE* file, bool allow_8bit, WavFormat& format) {
  const long start = std::ftell(file);
  if (start < 0) return fail(WavHeaderStatus::bad_value);
  uint64_t position = static_cast<uint64_t>(start);

  uint8_t riff[12];
  if (Read r = read_exact(file, riff, 4); r != Read::complete) return fail(status_of_short(r, true));
  if (!is_id(riff, "RIFF")) return fail(WavHeaderStatus::bad_value);
  if (Read r = read_exact(file, riff + 4, 4); r != Read::complete) return fail(WavHeaderStatus::truncated);
  if (Read r = read_exact(file, riff + 8, 4); r != Read::complete) return fail(WavHeaderStatus::truncated);
  if (!is_id(riff + 8, "WAVE")) return fail(WavHeaderStatus::bad_value);
  position += 12;

  bool have_format = false;
  for (int chunks = 0; chunks < kWavMaxChunks; ++chunks) {
    uint8_t head[8];
    if (Read r = read_exact(file, head, 4); r != Read::complete) return fail(status_of_short(r, true));
    if (Read r = read_exact(file, head + 4, 4); r != Read::complete) return fail(WavHeaderStatus::truncated);
    position += 8;
    const uint32_t size = read_u32le(head + 4);
    const uint64_t next = position + size;  // no pad byte after odd sizes

    if (is_id(head, "data")) {
      if (!have_format) return fail(WavHeaderStatus::bad_value);
      if (position > UINT32_MAX) return fail(WavHeaderStatus::bad_value);
      return WavHeaderResult{WavHeaderStatus::usable, static_cast<uint32_t>(position), size};
    }
    if (is_id(head, "fmt ")) {
      uint8_t body[16];
      if (read_exact(file, body, sizeof body) != Read::complete) return fail(WavHeaderStatus::truncated);
      if (!accept_format(body, allow_8bit, format)) return fail(WavHeaderStatus::bad_value);
      have_format = true;
    }
    // A chunk that claims to reach beyond what a stream offset can address cannot be followed;
    // the file ends there as far as the walk is concerned.
    if (next > static_cast<uint64_t>(LONG_MAX)) return fail(WavHeaderStatus::end_of_file);
    if (std::fseek(file, static_cast<long>(next), SEEK_SET) != 0) return fail(WavHeaderStatus::end_of_file);
    position = next;
  }
  return fail(WavHeaderStatus::bad_value);
}

uint32_t read_wav_header(std::FILE* file, bool allow_8bit, WavFormat& format, uint32_t& data_size) {
  const WavHeaderResult r = inspect_wav_header(file, allow_8bit, format);
  if (r.status != WavHeaderStatus::usable) return 0;
  data_size = r.data_size;
  return r.data_offset;
}

uint32_t wav_bytes_in_file(std::FILE* file, uint32_t data_offset, uint32_t data_size) {
  uint32_t available = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    if (end > 0 && static_cast<uint64_t>(end) > data_offset) {
      const uint64_t in_file = static_cast<uint64_t>(end) - data_offset;
      available = in_file < data_size ? static_cast<uint32_t>(in_file) : data_size;
    }
  }
  if (data_offset <= static_cast<uint32_t>(LONG_MAX)) std::fseek(file, static_cast<long>(data_offset), SEEK_SET);
  return available;
}

void convert_u8_to_s16(int16_t* buffer, size_t count) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
  for (size_t i = count; i-- > 0;) buffer[i] = static_cast<int16_t>((bytes[i] - 128) * 256);
}

void make_wav_header(uint8_t (&h)[kWavHeaderBytes], int channels, uint32_t sample_rate, uint32_t data_bytes) {
  const auto ch = static_cast<uint16_t>(channels);
  std::memcpy(h, "RIFF", 4);
  write_u32le(h + 4, data_bytes + 36);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  write_u32le(h + 16, 16);
  write_u16le(h + 20, 1);
  write_u16le(h + 22, ch);
  write_u32le(h + 24, sample_rate);
  write_u32le(h + 28, sample_rate * ch * 2);
  write_u16le(h + 32, static_cast<uint16_t>(ch * 2));
  write_u16le(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  write_u32le(h + 40, data_bytes);
}

bool write_wav_header(std::FILE* file, int channels, uint32_t sample_rate, uint32_t data_bytes) {
  uint8_t header[kWavHeaderBytes];
  make_wav_header(header, channels, sample_rate, data_bytes);
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) return false;
  return std::fflush(file) == 0;
}
