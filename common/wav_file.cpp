#include "wav_file.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "byte_order.h"

namespace {

enum class Read { complete, nothing, partial };

// The walk reads through one of two sources: a stdio stream, or bytes in memory (the first bytes
// of a file, where a reader must not read more than it has). Positions are absolute.
struct StreamSource {
  std::FILE* file;
  size_t read(uint8_t* into, size_t count) { return std::fread(into, 1, count, file); }
  // A position beyond what a stream offset can address cannot be reached.
  bool seek(uint64_t position) {
    return position <= static_cast<uint64_t>(LONG_MAX) && std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
  }
};

struct BytesSource {
  const uint8_t* bytes;
  size_t size;
  uint64_t at = 0;
  size_t read(uint8_t* into, size_t count) {
    const size_t got = at >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(count, size - at));
    if (got) std::memcpy(into, bytes + at, got);
    at += got;
    return got;
  }
  bool seek(uint64_t position) {
    if (position > static_cast<uint64_t>(LONG_MAX)) return false;  // as a stream would refuse it
    at = position;
    return true;
  }
};

template <class Source>
Read read_exact(Source& source, uint8_t* bytes, size_t count) {
  const size_t got = source.read(bytes, count);
  if (got == count) return Read::complete;
  return got == 0 ? Read::nothing : Read::partial;
}


bool is_id(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

WavHeaderResult fail(WavHeaderStatus why) { return WavHeaderResult{why, 0, 0}; }

// Both callers read a four-byte id: no bytes at all is a clean end there, one to three bytes is
// truncation.
WavHeaderStatus status_of_short(Read r, bool clean_end_allowed) {
  return r == Read::nothing && clean_end_allowed ? WavHeaderStatus::end_of_file : WavHeaderStatus::truncated;
}

// The players' rule: integer PCM, mono or stereo, 22050 or 44100 Hz, 16 bits (or 8 when allowed).
// The extensible form counts as PCM when its subformat is PCM and every stored bit is valid, which
// is what today's tools write for plain 16-bit (or 8-bit) files.
bool accept_format(const WavFmtChunk& c, bool allow_8bit, WavFormat& out) {
  if (!c.complete) return false;
  const bool extensible_pcm = c.tag == 0xFFFE && c.subformat == 1 && c.valid_bits == c.bits;
  if (c.tag != 1 && !extensible_pcm) return false;
  if (c.channels != 1 && c.channels != 2) return false;
  if (c.sample_rate != 22050 && c.sample_rate != 44100) return false;
  if (c.bits != 16 && !(c.bits == 8 && allow_8bit)) return false;
  if (c.block_align == 0) return false;
  out.channels = c.channels;
  out.sample_rate = c.sample_rate;
  out.block_align = c.block_align;
  out.sample_bytes = static_cast<uint16_t>(c.bits / 8);
  return true;
}

// The subformat GUIDs of the audio formats: the format tag in the first two bytes, then these.
constexpr uint8_t kAudioSubformatTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

template <class Source>
WavFmtChunk decode_fmt(Source& source, uint32_t size) {
  WavFmtChunk c;
  c.size = size;
  uint8_t body[40];
  const size_t want = size >= 40 ? 40 : 16;
  const size_t got = source.read(body, want);
  // An extensible chunk whose file ends before its subformat cannot be judged either.
  if (got < 16 || (read_u16le(body) == 0xFFFE && size >= 40 && got < 40)) {
    c.complete = false;
    return c;
  }
  c.tag = read_u16le(body);
  c.channels = read_u16le(body + 2);
  c.sample_rate = read_u32le(body + 4);
  c.byte_rate = read_u32le(body + 8);
  c.block_align = read_u16le(body + 12);
  c.bits = read_u16le(body + 14);
  if (c.tag == 0xFFFE && got == 40 && std::memcmp(body + 26, kAudioSubformatTail, sizeof kAudioSubformatTail) == 0) {
    c.valid_bits = read_u16le(body + 18);
    c.subformat = read_u16le(body + 24);
  }
  return c;
}

template <class Source>
WavHeaderResult walk_chunks(Source& file, uint64_t position, bool pad_odd_chunks,
                            const std::function<bool(const WavFmtChunk&)>& accept) {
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
    const uint64_t next = position + size + (pad_odd_chunks ? (size & 1) : 0);

    if (is_id(head, "data")) {
      if (!have_format) return fail(WavHeaderStatus::bad_value);
      if (position > UINT32_MAX) return fail(WavHeaderStatus::bad_value);
      return WavHeaderResult{WavHeaderStatus::usable, static_cast<uint32_t>(position), size};
    }
    if (is_id(head, "fmt ")) {
      const WavFmtChunk chunk = decode_fmt(file, size);
      if (!accept(chunk)) return fail(chunk.complete ? WavHeaderStatus::bad_value : WavHeaderStatus::truncated);
      have_format = true;
    }
    // A chunk that claims to reach beyond what a stream offset can address cannot be followed;
    // the file ends there as far as the walk is concerned.
    if (!file.seek(next)) return fail(WavHeaderStatus::end_of_file);
    position = next;
  }
  return fail(WavHeaderStatus::bad_value);
}

}  // namespace

WavHeaderResult walk_wav_chunks(std::FILE* file, bool pad_odd_chunks,
                                const std::function<bool(const WavFmtChunk&)>& accept) {
  const long start = std::ftell(file);
  if (start < 0) return fail(WavHeaderStatus::bad_value);
  StreamSource source{file};
  return walk_chunks(source, static_cast<uint64_t>(start), pad_odd_chunks, accept);
}

WavHeaderResult walk_wav_chunks(const uint8_t* bytes, size_t size, bool pad_odd_chunks,
                                const std::function<bool(const WavFmtChunk&)>& accept) {
  BytesSource source{bytes, size};
  return walk_chunks(source, 0, pad_odd_chunks, accept);
}

WavHeaderResult inspect_wav_header(std::FILE* file, bool allow_8bit, WavFormat& format) {
  return walk_wav_chunks(file, true,
                         [&](const WavFmtChunk& chunk) { return accept_format(chunk, allow_8bit, format); });
}

// Zero can mean failure because a usable offset lies past the 12-byte RIFF head and two 8-byte
// chunk heads, so it is at least 28.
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
      // With 1044 bytes in the file and data at 44, a claim of 5000 is cut to 1000 and a claim of
      // 600 stands.
      available = in_file < data_size ? static_cast<uint32_t>(in_file) : data_size;
    }
  }
  // Where long has 32 bits, a larger offset would turn negative in the cast, so no seek is made.
  if (data_offset <= static_cast<uint32_t>(LONG_MAX)) std::fseek(file, static_cast<long>(data_offset), SEEK_SET);
  return available;
}

void convert_u8_to_s16(int16_t* buffer, size_t count) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
  // Sample i lands on bytes 2i and 2i + 1, which have been read by then. 0 becomes -32768, 128
  // becomes 0 and 255 becomes 32512.
  for (size_t i = count; i-- > 0;) buffer[i] = static_cast<int16_t>((bytes[i] - 128) * 256);
}

bool write_wav_header(std::FILE* file, int channels, uint32_t sample_rate, uint32_t data_bytes) {
  uint8_t header[kWavHeaderBytes];
  make_wav_header(header, channels, sample_rate, data_bytes);
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) return false;
  // A buffered write can fail as late as the flush, so the flush has the last word.
  return std::fflush(file) == 0;
}
