#include "soiree/song_length.h"

#include <algorithm>
#include <limits>

#include "common/ascii_case.h"
#include "common/wav_file.h"

namespace {

int32_t clamp_seconds(uint64_t seconds) {
  return seconds > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                              : static_cast<int32_t>(seconds);
}

const uint8_t* bytes_of(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

uint32_t read_u32be(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// One MPEG audio frame header, decoded.
struct Frame {
  int version = 0;      // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
  int layer = 0;        // 1, 2 or 3
  int bitrate = 0;      // bits per second
  int sample_rate = 0;  // Hz
  bool mono = false;
  uint32_t bytes = 0;             // the whole frame, header included
  uint32_t samples_per_frame = 0;
};

// The four header bytes at `p` as a frame; false for anything that is not a usable header
// (reserved fields, the free bit rate).
bool decode_frame(const uint8_t* p, Frame& f) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version_bits = (p[1] >> 3) & 3, layer_bits = (p[1] >> 1) & 3;
  const int rate_index = p[2] >> 4, sample_index = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
  if (version_bits == 1 || layer_bits == 0 || rate_index == 0 || rate_index == 15 || sample_index == 3) return false;
  static constexpr int kRates[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers II, III
  };
  static constexpr int kSampleRates[3] = {44100, 48000, 32000};
  f.version = version_bits == 3 ? 1 : version_bits == 2 ? 2 : 25;
  f.layer = 4 - layer_bits;
  const int table = f.version == 1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4);
  f.bitrate = kRates[table][rate_index] * 1000;
  f.sample_rate = kSampleRates[sample_index] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
  f.mono = (p[3] >> 6) == 3;
  if (f.layer == 1) {
    f.samples_per_frame = 384;
    f.bytes = static_cast<uint32_t>((12 * f.bitrate / f.sample_rate + padding) * 4);
  } else {
    const bool half = f.layer == 3 && f.version != 1;  // MPEG-2 and 2.5 layer III: half the samples
    f.samples_per_frame = half ? 576 : 1152;
    f.bytes = static_cast<uint32_t>((half ? 72 : 144) * f.bitrate / f.sample_rate + padding);
  }
  return f.bytes > 4;
}

// The first frame in `audio`: a header whose successor, where it lies inside `audio`, is a header
// of the same stream (so that stray 0xFF bytes are not taken for a frame). npos when none.
size_t first_frame(std::string_view audio, Frame& frame) {
  const uint8_t* p = bytes_of(audio);
  for (size_t at = 0; at + 4 <= audio.size(); ++at) {
    if (!decode_frame(p + at, frame)) continue;
    const size_t next = at + frame.bytes;
    if (next + 4 > audio.size()) return at;
    Frame following;
    if (decode_frame(p + next, following) && following.version == frame.version && following.layer == frame.layer &&
        following.sample_rate == frame.sample_rate)
      return at;
  }
  return std::string_view::npos;
}

// The frame count of a Xing/Info or VBRI header inside the first frame, 0 when it has none.
uint32_t frames_in_header(std::string_view frame_bytes, const Frame& f) {
  const uint8_t* p = bytes_of(frame_bytes);
  const size_t n = frame_bytes.size();
  if (f.layer == 3) {
    // The Xing/Info header follows the side information.
    const size_t side = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
    const size_t x = 4 + side;
    if (x + 12 <= n && (frame_bytes.substr(x, 4) == "Xing" || frame_bytes.substr(x, 4) == "Info") &&
        (read_u32be(p + x + 4) & 1))
      return read_u32be(p + x + 8);
  }
  // The VBRI header sits 32 bytes after the frame header.
  constexpr size_t v = 36;
  if (v + 18 <= n && frame_bytes.substr(v, 4) == "VBRI") return read_u32be(p + v + 14);
  return 0;
}

}  // namespace

int32_t length_from_size(int64_t size) {
  // size * 8 / 128000 is size / 16000; computed wide so that files beyond 268 MB do not wrap.
  return clamp_seconds(size > 0 ? static_cast<uint64_t>(size / 16000) : 0);
}

std::optional<int32_t> wav_length(std::string_view head, int64_t file_size) {
  uint32_t byte_rate = 0;
  const auto remember = [&](const WavFmtChunk& c) {
    if (c.complete) byte_rate = c.byte_rate;
    return c.complete;
  };
  // RIFF writers pad odd-sized chunks; some writers of WAV files do not.
  WavHeaderResult r = walk_wav_chunks(bytes_of(head), head.size(), true, remember);
  if (r.status != WavHeaderStatus::usable) r = walk_wav_chunks(bytes_of(head), head.size(), false, remember);
  if (r.status != WavHeaderStatus::usable || byte_rate == 0) return std::nullopt;
  // A size claim beyond the end of the file (a recording never finished) counts what is there.
  const int64_t in_file = std::max<int64_t>(0, file_size - static_cast<int64_t>(r.data_offset));
  const uint64_t data = std::min<uint64_t>(r.data_size, static_cast<uint64_t>(in_file));
  return clamp_seconds(data / byte_rate);
}

uint64_t id3v2_tag_size(std::string_view head) {
  if (head.size() < 10 || head.substr(0, 3) != "ID3") return 0;
  const uint8_t* p = bytes_of(head);
  // The size is four 7-bit bytes; a set top bit means this is no tag header.
  if (p[3] == 0xFF || p[4] == 0xFF || ((p[6] | p[7] | p[8] | p[9]) & 0x80)) return 0;
  const uint64_t body = static_cast<uint64_t>(p[6]) << 21 | p[7] << 14 | p[8] << 7 | p[9];
  const bool footer = (p[5] & 0x10) != 0;
  return 10 + body + (footer ? 10 : 0);
}

std::optional<int32_t> mp3_length(std::string_view audio, int64_t audio_bytes) {
  Frame f;
  const size_t at = first_frame(audio, f);
  if (at == std::string_view::npos) return std::nullopt;
  if (const uint32_t frames = frames_in_header(audio.substr(at, f.bytes), f))
    return clamp_seconds(static_cast<uint64_t>(frames) * f.samples_per_frame / static_cast<uint64_t>(f.sample_rate));
  const int64_t stream = std::max<int64_t>(0, audio_bytes - static_cast<int64_t>(at));
  return clamp_seconds(static_cast<uint64_t>(stream) * 8 / static_cast<uint64_t>(f.bitrate));
}

std::optional<int32_t> song_length(FileSystem& files, const std::string& path) {
  std::string head;
  const std::optional<int64_t> size = files.read_window(path, 0, kSongHeadBytes, head);
  if (!size) return std::nullopt;
  std::optional<int32_t> length;
  if (head.size() >= 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0) {
    length = wav_length(head, *size);
  } else if (ends_with_ignoring_case(path, ".mp3")) {
    const uint64_t tag = id3v2_tag_size(head);
    if (tag < static_cast<uint64_t>(*size)) {
      // The frames after a tag get a full window of their own, unless the head is the whole file.
      std::string after_tag;
      if (tag == 0)
        after_tag = head;
      else if (head.size() >= static_cast<uint64_t>(*size))
        after_tag = head.substr(static_cast<size_t>(tag));
      else
        files.read_window(path, static_cast<int64_t>(tag), kSongHeadBytes, after_tag);
      length = mp3_length(after_tag, *size - static_cast<int64_t>(tag));
    }
  }
  return length ? *length : length_from_size(*size);
}
