#include "pcm_wav.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/byte_order.h"
#include "common/wav_file.h"

namespace {

constexpr uint32_t kMaxDataBytes = 1u << 30;  // a clip the stand-in holds in memory

bool fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// What a format is, in a user's words: "24-bit PCM", "32-bit float", "format tag 0x0055".
std::string describe(const WavFmtChunk& c) {
  const uint16_t tag = c.tag == 0xFFFE ? c.subformat : c.tag;
  if (tag == 1) return std::to_string(c.bits) + "-bit PCM";
  if (tag == 3) return std::to_string(c.bits) + "-bit float";
  char text[64];
  if (c.tag == 0xFFFE)
    std::snprintf(text, sizeof text, "extensible format with an unknown subformat");
  else
    std::snprintf(text, sizeof text, "format tag 0x%04X (compressed or unknown)", c.tag);
  return text;
}

// The stand-in's rule: 16-bit integer PCM, mono or stereo, any sensible rate.
bool accept(const WavFmtChunk& c, PcmClip& clip, std::string& error) {
  if (!c.complete || c.size < 16) return fail(error, "fmt chunk too short");
  const bool pcm = c.tag == 1 || (c.tag == 0xFFFE && c.subformat == 1);
  if (!pcm || c.bits != 16) return fail(error, describe(c) + ": only 16-bit PCM is played");
  if (c.channels != 1 && c.channels != 2)
    return fail(error, "16-bit PCM with " + std::to_string(c.channels) + " channels: only mono or stereo is played");
  if (c.sample_rate == 0 || c.sample_rate > 1000000) return fail(error, "unsupported sample rate " + std::to_string(c.sample_rate));
  clip.channels = c.channels;
  clip.sample_rate = static_cast<int>(c.sample_rate);
  return true;
}

// Walks the header to the first sample (at `offset`); the bytes of whole frames present in `present`.
bool read_header(std::FILE* f, PcmClip& clip, uint32_t& offset, uint32_t& present, std::string& error) {
  error.clear();
  const WavHeaderResult r = walk_wav_chunks(f, true, [&](const WavFmtChunk& c) { return accept(c, clip, error); });
  if (!error.empty()) return false;
  switch (r.status) {
    case WavHeaderStatus::usable: break;
    case WavHeaderStatus::end_of_file: return fail(error, "no data chunk");
    case WavHeaderStatus::truncated: return fail(error, "the file ends inside its header");
    case WavHeaderStatus::bad_value: return fail(error, "not a WAV file: no RIFF/WAVE header, or no fmt chunk before the data");
  }
  if (r.data_size > kMaxDataBytes) return fail(error, "data chunk too large");
  // The size field is only a claim: hold no more than the file really has.
  const uint32_t in_file = wav_bytes_in_file(f, r.data_offset, r.data_size);
  const uint32_t frame_bytes = 2u * static_cast<uint32_t>(clip.channels);
  present = in_file / frame_bytes * frame_bytes;
  clip.missing_bytes = r.data_size - in_file;
  offset = r.data_offset;
  return true;
}

}  // namespace

bool read_pcm_wav(std::FILE* f, PcmClip& clip, std::string& error) {
  uint32_t offset = 0, present = 0;
  if (!read_header(f, clip, offset, present, error)) return false;
  // Decoded through a small buffer straight into the clip: a second whole-clip copy would double
  // the peak, and a 32-bit process may have little address space to spare.
  try {
    clip.samples.resize(present / 2);
  } catch (const std::bad_alloc&) {
    return fail(error, "not enough memory to hold the clip");
  }
  size_t filled = 0;
  uint8_t buffer[16 * 1024];
  while (filled < clip.samples.size()) {
    const size_t want = std::min(sizeof buffer, 2 * (clip.samples.size() - filled));
    const size_t got = std::fread(buffer, 1, want, f);
    for (size_t i = 0; i + 1 < got; i += 2) clip.samples[filled++] = static_cast<int16_t>(read_u16le(buffer + i));
    if (got < want) break;
  }
  clip.samples.resize(filled / clip.channels * clip.channels);  // a read cut short keeps its whole frames
  return true;
}

bool probe_pcm_wav_file(const std::string& path, PcmClip& clip, size_t& frames, uint32_t& data_offset,
                        std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail(error, "cannot open file");
  uint32_t present = 0;
  const bool ok = read_header(f, clip, data_offset, present, error);
  std::fclose(f);
  frames = ok ? present / (2u * static_cast<uint32_t>(clip.channels)) : 0;
  return ok;
}

std::string shortfall_note(const PcmClip& clip) {
  if (clip.missing_bytes == 0) return {};
  return "the file is cut short: its data chunk lacks " + std::to_string(clip.missing_bytes) + " bytes; the " +
         std::to_string(clip.frames()) + " frames that are there are used";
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
  uint8_t buffer[16 * 1024];
  for (size_t done = 0; done < clip.samples.size();) {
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
  return std::fclose(f) == 0 && ok;
}
