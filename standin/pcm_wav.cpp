#include "pcm_wav.h"

#include <cstring>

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
      std::vector<uint8_t> bytes(present);
      const size_t got = std::fread(bytes.data(), 1, present, f);
      const size_t frames = got / frame_bytes;  // a file cut short keeps its whole frames
      clip.samples.resize(frames * clip.channels);
      for (size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<int16_t>(read_u16le(bytes.data() + 2 * i));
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
  uint8_t h[kWavHeaderBytes];
  make_wav_header(h, clip.channels, static_cast<uint32_t>(clip.sample_rate), data_bytes);
  if (std::fwrite(h, 1, sizeof h, f) != sizeof h) return false;
  std::vector<uint8_t> bytes(data_bytes);
  for (size_t i = 0; i < clip.samples.size(); ++i) write_i16le(bytes.data() + 2 * i, clip.samples[i]);
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

bool write_pcm_wav_file(const std::string& path, const PcmClip& clip) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = write_pcm_wav(f, clip);
  return std::fclose(f) == 0 && ok;
}
