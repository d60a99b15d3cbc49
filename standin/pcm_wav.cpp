#include "pcm_wav.h"

#include <cstring>

namespace {

constexpr uint32_t kMaxDataBytes = 1u << 30;  // a clip the stand-in holds in memory

uint32_t u32le(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t u16le(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

bool fail(std::string& error, const char* text) {
  error = text;
  return false;
}

}  // namespace

bool read_pcm_wav(std::FILE* f, PcmClip& clip, std::string& error) {
  unsigned char head[12];
  if (std::fread(head, 1, 12, f) != 12) return fail(error, "not a WAV file: shorter than a RIFF header");
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return fail(error, "not a WAV file: no RIFF/WAVE header");
  bool have_fmt = false;
  for (;;) {
    unsigned char chunk[8];
    if (std::fread(chunk, 1, 8, f) != 8) return fail(error, have_fmt ? "no data chunk" : "no fmt chunk");
    const uint32_t size = u32le(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return fail(error, "fmt chunk too short");
      unsigned char fmt[16];
      if (std::fread(fmt, 1, 16, f) != 16) return fail(error, "truncated fmt chunk");
      const uint16_t tag = u16le(fmt), channels = u16le(fmt + 2), bits = u16le(fmt + 14);
      const uint32_t rate = u32le(fmt + 4);
      if (tag != 1) return fail(error, "unsupported format: only PCM (format tag 1) is read");
      if (bits != 16) return fail(error, "unsupported format: only 16-bit samples are read");
      if (channels != 1 && channels != 2) return fail(error, "unsupported format: only mono or stereo is read");
      if (rate == 0 || rate > 1000000) return fail(error, "unsupported sample rate");
      clip.channels = channels;
      clip.sample_rate = static_cast<int>(rate);
      have_fmt = true;
      const uint64_t rest = static_cast<uint64_t>(size) - 16 + (size & 1);
      if (rest && std::fseek(f, static_cast<long>(rest), SEEK_CUR) != 0) return fail(error, "truncated fmt chunk");
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_fmt) return fail(error, "data chunk before fmt chunk");
      if (size > kMaxDataBytes) return fail(error, "data chunk too large");
      const size_t frame_bytes = 2u * clip.channels;
      std::vector<unsigned char> bytes(size);
      const size_t got = std::fread(bytes.data(), 1, size, f);
      const size_t frames = got / frame_bytes;  // a file cut short keeps its whole frames
      clip.samples.resize(frames * clip.channels);
      for (size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<int16_t>(u16le(bytes.data() + 2 * i));
      return true;
    } else {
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
  const uint32_t data_bytes = static_cast<uint32_t>(clip.samples.size() * 2);
  unsigned char h[44];
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);
  put16(h + 22, static_cast<uint16_t>(clip.channels));
  put32(h + 24, static_cast<uint32_t>(clip.sample_rate));
  put32(h + 28, static_cast<uint32_t>(clip.sample_rate * clip.channels * 2));
  put16(h + 32, static_cast<uint16_t>(clip.channels * 2));
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data_bytes);
  if (std::fwrite(h, 1, 44, f) != 44) return false;
  std::vector<unsigned char> bytes(data_bytes);
  for (size_t i = 0; i < clip.samples.size(); ++i) put16(bytes.data() + 2 * i, static_cast<uint16_t>(clip.samples[i]));
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

bool write_pcm_wav_file(const std::string& path, const PcmClip& clip) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = write_pcm_wav(f, clip);
  return std::fclose(f) == 0 && ok;
}
