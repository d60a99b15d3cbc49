/*
 * Parses a RIFF/WAVE stream chunk by chunk into interleaved 16-bit samples, and writes such
 * samples back behind a header. The reader puts channel count and rate from the fmt chunk into the
 * clip, relies on them at the data chunk and returns there, so later chunks stay unread. A failed
 * read may therefore leave the clip partly changed. The path functions open and close a file
 * around the stream functions.
 */
#include "pcm_wav.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/byte_order.h"
#include "common/wav_file.h"

namespace {

constexpr uint32_t kMaxDataBytes = 1u << 30;  // a clip the stand-in holds in memory


bool fail(std::string& error, const char* text) {
  error = text;
  return false;
}

}  // namespace

bool read_pcm_wav(std::FILE* f, PcmClip& clip, std::string& error) {
  uint8_t head[12];
  if (std::fread(head, 1, 12, f) != 12) return fail(error, "not a WAV file: shorter than a RIFF header");
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return fail(error, "not a WAV file: no RIFF/WAVE header");
  bool have_fmt = false;
  for (;;) {
    uint8_t chunk[8];
    if (std::fread(chunk, 1, 8, f) != 8) return fail(error, have_fmt ? "no data chunk" : "no fmt chunk");
    const uint32_t size = read_u32le(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return fail(error, "fmt chunk too short");
      uint8_t fmt[16];
      if (std::fread(fmt, 1, 16, f) != 16) return fail(error, "truncated fmt chunk");
      const uint16_t tag = read_u16le(fmt), channels = read_u16le(fmt + 2), bits = read_u16le(fmt + 14);
      const uint32_t rate = read_u32le(fmt + 4);
      if (tag != 1) return fail(error, "unsupported format: only PCM (format tag 1) is read");
      if (bits != 16) return fail(error, "unsupported format: only 16-bit samples are read");
      if (channels != 1 && channels != 2) return fail(error, "unsupported format: only mono or stereo is read");
      if (rate == 0 || rate > 1000000) return fail(error, "unsupported sample rate");
      clip.channels = channels;
      clip.sample_rate = static_cast<int>(rate);
      have_fmt = true;
      // 16 of the chunk's bytes are already read, and RIFF pads a chunk of odd size with one byte:
      // size 18 leaves 2 to skip, size 17 leaves 1 + 1.
      const uint64_t rest = static_cast<uint64_t>(size) - 16 + (size & 1);
      if (rest && std::fseek(f, static_cast<long>(rest), SEEK_CUR) != 0) return fail(error, "truncated fmt chunk");
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_fmt) return fail(error, "data chunk before fmt chunk");
      if (size > kMaxDataBytes) return fail(error, "data chunk too large");
      const size_t frame_bytes = 2u * clip.channels;
      // The size field is only a claim: hold no more than the file really has.
      const long here = std::ftell(f);
      if (here < 0) return fail(error, "cannot find the data chunk's position");
      const uint32_t present = wav_bytes_in_file(f, static_cast<uint32_t>(here), size);
      // Decoded through a small buffer straight into the clip: a second whole-clip copy would
      // double the peak, and a 32-bit process may have little address space to spare.
      try {
        // Dividing first rounds down to whole frames: 6 bytes of stereo give 1 frame, so 2
        // samples, where multiplying first would give 3.
        clip.samples.resize(present / frame_bytes * clip.channels);
      } catch (const std::bad_alloc&) {
        return fail(error, "not enough memory to hold the clip");
      }
      size_t filled = 0;
      uint8_t buffer[16 * 1024];
      while (filled < clip.samples.size()) {
        const size_t want = std::min(sizeof buffer, 2 * (clip.samples.size() - filled));
        const size_t got = std::fread(buffer, 1, want, f);
        // An odd last byte is half a sample and is dropped.
        for (size_t i = 0; i + 1 < got; i += 2) clip.samples[filled++] = static_cast<int16_t>(read_u16le(buffer + i));
        // A short read means end of file or an error; without this exit the loop could spin
        // forever.
        if (got < want) break;
      }
      clip.samples.resize(filled / clip.channels * clip.channels);  // a file cut short keeps its whole frames
      return true;
    } else {
      // Summed in 64 bits, as size 0xFFFFFFFF plus its pad byte would wrap to 0 in 32. The bound
      // below keeps the offset within a 32-bit long.
      const uint64_t skip = static_cast<uint64_t>(size) + (size & 1);
      if (skip > 0x7fffffff || std::fseek(f, static_cast<long>(skip), SEEK_CUR) != 0)
        return fail(error, "truncated chunk");
    }
  }
}

bool read_pcm_wav_file(const std::string& path, PcmClip& clip, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail(error, "cannot open file");
  const bool ok = read_pcm_wav(f, clip, error);
  std::fclose(f);
  return ok;
}

bool write_pcm_wav(std::FILE* f, const PcmClip& clip) {
  // The header holds the byte count, so it is worked out up front and the stream need not be
  // seekable.
  const uint32_t data_bytes = static_cast<uint32_t>(clip.samples.size() * 2);
  uint8_t h[kWavHeaderBytes];
  make_wav_header(h, clip.channels, static_cast<uint32_t>(clip.sample_rate), data_bytes);
  if (std::fwrite(h, 1, sizeof h, f) != sizeof h) return false;
  uint8_t buffer[16 * 1024];
  for (size_t done = 0; done < clip.samples.size();) {
    // The buffer takes 8192 samples, so a clip of 10000 goes out as 8192 and then 1808.
    const size_t count = std::min(sizeof buffer / 2, clip.samples.size() - done);
    for (size_t i = 0; i < count; ++i) write_i16le(buffer + 2 * i, clip.samples[done + i]);
    if (std::fwrite(buffer, 1, 2 * count, f) != 2 * count) return false;
    done += count;
  }
  return true;
}

bool write_pcm_wav_file(const std::string& path, const PcmClip& clip) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = write_pcm_wav(f, clip);
  // fclose comes first in the condition so that the file is closed even after a failed write; it
  // can also fail itself, when the last buffered bytes are flushed.
  return std::fclose(f) == 0 && ok;
}
