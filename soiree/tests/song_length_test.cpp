// Song lengths from the files' headers: WAV data bytes over the byte rate, MP3 frame counts of
// Xing/Info and VBRI headers or the first frame's bit rate, and the size estimate for the rest.
#include "soiree/song_length.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/testing/memory_stream.h"
#include "common/testing/wav_builder.h"
#include "common/wav_file.h"
#include "soiree/tests/fakes.h"

using namespace soiree_test;

namespace {

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A WAV file of `seconds` of silence at `rate` Hz, `channels`, 16 bits, with an odd-sized LIST
// chunk (and its pad byte) before the data.
std::string wav_file(int seconds, uint32_t rate, uint16_t channels, bool list_chunk = false) {
  wavtest::WavBuilder b;
  b.fmt({.channels = channels, .rate = rate});
  if (list_chunk) b.chunk("LIST", std::vector<uint8_t>(13, 'i')).raw({0});
  return text(b.data(std::vector<uint8_t>(static_cast<size_t>(seconds) * rate * channels * 2, 0)).bytes());
}

// MPEG audio frame headers: MPEG-1 layer III at 44100 Hz stereo (320 and 128 kbit/s) and
// MPEG-2 layer III at 22050 Hz mono, 64 kbit/s.
const std::string kMpeg1At320("\xFF\xFB\xE0\x00", 4), kMpeg1At128("\xFF\xFB\x90\x00", 4),
    kMpeg2Mono64("\xFF\xF3\x80\xC0", 4);

uint32_t frame_bytes(const std::string& header) {
  const int rate = static_cast<unsigned char>(header[2]) >> 4;
  if (header == kMpeg1At320 || header == kMpeg1At128) return 144 * (rate == 14 ? 320000 : 128000) / 44100;
  return 72 * 64000 / 22050;
}

// One frame: its header, `body` at `at` (from the frame's start), zeros to its end.
std::string frame(const std::string& header, size_t at = 4, const std::string& body = "") {
  std::string f(frame_bytes(header), '\0');
  f.replace(0, 4, header);
  f.replace(at, body.size(), body);
  return f;
}

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// An ID3v2.3 tag of `body` bytes (the size in four 7-bit bytes).
std::string id3v2(uint32_t body) {
  std::string t = "ID3\x03";
  t += std::string(1, '\0') + std::string(1, '\0');
  for (int shift : {21, 14, 7, 0}) t += static_cast<char>((body >> shift) & 0x7F);
  return t + std::string(body, 'a');
}

// `first` followed by frames of `header` up to `size` bytes in all.
std::string stream(std::string first, const std::string& header, size_t size) {
  while (first.size() < size) first += frame(header);
  first.resize(size);
  return first;
}

struct LengthFixture : ::testing::Test {
  FakeFiles files;
  int32_t length_of(const std::string& path, const std::string& bytes) {
    files.files[path] = bytes;
    return song_length(files, path).value_or(-1);
  }
};

TEST_F(LengthFixture, TrueLengthsOfWavAndMp3Files) {
  const std::string xing = frame(kMpeg1At128, 36, "Xing" + be32(0x0F) + be32(2500) + be32(1000000));
  const std::string info_mono = frame(kMpeg2Mono64, 13, "Info" + be32(0x01) + be32(1000));
  const std::string vbri = frame(kMpeg1At128, 36, std::string("VBRI\0\1\0\0\0\x50", 10) + be32(900000) + be32(5000));
  struct Case {
    const char* what;
    std::string path, bytes;
    int32_t seconds;
  } cases[] = {
      // 6 s of CD audio: 1 058 444 bytes, which the size estimate makes 66 s.
      {"CD-quality WAV", "C:\\m\\six.wav", wav_file(6, 44100, 2), 6},
      {"WAV with an odd chunk before the data", "C:\\m\\list.WAV", wav_file(12, 8000, 1, true), 12},
      {"WAV recording never finished: the size claim is past the end", "C:\\m\\cut.wav",
       wav_file(10, 8000, 1).substr(0, 44 + 16000 * 7), 7},
      {"WAV content under another name", "C:\\m\\odd.snd", wav_file(3, 22050, 2), 3},
      // 10 s at 320 kbit/s: the estimate would say 25 s.
      {"CBR MP3", "C:\\m\\cbr.mp3", stream("", kMpeg1At320, 400000), 10},
      {"CBR MP3 after an ID3v2 tag", "C:\\m\\tagged.mp3", id3v2(300) + stream("", kMpeg1At320, 400000), 10},
      {"CBR MP3 after an ID3v2 tag longer than the head", "C:\\m\\art.mp3",
       id3v2(60000) + stream("", kMpeg1At320, 800000), 20},
      {"CBR MP3 after stray bytes", "C:\\m\\junk.mp3", std::string("\xFF\x00\xFF\xFB\x01", 5) + stream("", kMpeg1At128, 160000), 10},
      // 2500 frames of 1152 samples at 44100 Hz: 65.3 s, whatever the size.
      {"Xing VBR MP3", "C:\\m\\vbr.mp3", stream(xing, kMpeg1At128, 300000), 65},
      {"Info header of MPEG-2 mono", "C:\\m\\info.Mp3", stream(info_mono, kMpeg2Mono64, 50000), 26},
      {"VBRI VBR MP3", "C:\\m\\vbri.mp3", id3v2(40) + stream(vbri, kMpeg1At128, 200000), 130},
      // No header: the size of a 128 kbit/s stream.
      {"MP3 name without frames", "C:\\m\\fake.mp3", std::string(4000000, 'x'), 250},
      {"another format", "C:\\m\\song.ogg", std::string(4000000, 'x'), 250},
      {"empty file", "C:\\m\\empty.mp3", "", 0},
      {"file too short for a WAV header", "C:\\m\\short.wav", "RIFF\x10\0\0\0WAV", 0},
      {"file too short for a frame", "C:\\m\\short.mp3", "\xFF\xFB\x90", 0},
      {"WAV cut inside its format chunk", "C:\\m\\cut_fmt.wav", wav_file(1, 8000, 1).substr(0, 30), 0},
      // 10 s at 32000 bytes/s whose "data" lies past the bytes read: estimated from the size.
      {"WAV whose data starts beyond the head", "C:\\m\\far.wav",
       text(wavtest::WavBuilder().fmt({.channels = 2, .rate = 8000}).chunk("junk", std::vector<uint8_t>(8000, 0))
                .data(std::vector<uint8_t>(320000, 0)).bytes()),
       20},
  };
  for (const Case& c : cases) EXPECT_EQ(length_of(c.path, c.bytes), c.seconds) << c.what;
}

TEST_F(LengthFixture, ReadsOnlyTheHeadAndTheWindowAfterALongTag) {
  files.windows_read.clear();
  length_of("C:\\m\\plain.mp3", stream("", kMpeg1At320, 400000));
  EXPECT_EQ(files.windows_read, (std::vector<std::pair<std::string, int64_t>>{{"C:\\m\\plain.mp3", 0}}));
  files.windows_read.clear();
  length_of("C:\\m\\art.mp3", id3v2(60000) + stream("", kMpeg1At320, 400000));
  EXPECT_EQ(files.windows_read,
            (std::vector<std::pair<std::string, int64_t>>{{"C:\\m\\art.mp3", 0}, {"C:\\m\\art.mp3", 60010}}));
  // A file that cannot be opened has no length.
  files.locked = {"C:\\m\\locked.mp3"};
  files.files["C:\\m\\locked.mp3"] = "x";
  EXPECT_FALSE(song_length(files, "C:\\m\\locked.mp3"));
  EXPECT_FALSE(song_length(files, "C:\\m\\missing.mp3"));
}

TEST(Id3v2Tag, SizeWithFooterAndRefusedHeaders) {
  EXPECT_EQ(id3v2_tag_size(id3v2(300)), 310u);
  std::string footer = id3v2(300);
  footer[5] = 0x10;
  EXPECT_EQ(id3v2_tag_size(footer), 320u);
  std::string bad = id3v2(300);
  bad[8] = static_cast<char>(0x80);  // not a 7-bit size byte
  EXPECT_EQ(id3v2_tag_size(bad), 0u);
  EXPECT_EQ(id3v2_tag_size("ID3\x03"), 0u);
  EXPECT_EQ(id3v2_tag_size(stream("", kMpeg1At128, 100)), 0u);
}

// The walk over a file's first bytes in memory finds what the walk over the file finds, for every
// prefix of a few fixtures and for seeded byte flips, and never reads past the bytes it has.
TEST(WavChunkWalk, TheWalkOverBytesAgreesWithTheWalkOverAStream) {
  const std::string fixtures[] = {wav_file(1, 8000, 1, true).substr(0, 200), wav_file(1, 8000, 2).substr(0, 100)};
  std::mt19937 rng(11);
  for (const std::string& f : fixtures) {
    std::vector<std::string> inputs;
    for (size_t n = 0; n <= f.size(); ++n) inputs.push_back(f.substr(0, n));
    for (int k = 0; k < 200; ++k) {
      std::string b = f;
      b[rng() % 60] = static_cast<char>(rng());
      inputs.push_back(b);
    }
    for (const std::string& in : inputs) {
      for (bool pad : {false, true}) {
        const auto any = [](const WavFmtChunk& c) { return c.complete; };
        MemoryStream file(in);
        ASSERT_NE(file.get(), nullptr);
        const WavHeaderResult a = walk_wav_chunks(file.get(), pad, any);
        const WavHeaderResult b = walk_wav_chunks(reinterpret_cast<const uint8_t*>(in.data()), in.size(), pad, any);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.data_offset, b.data_offset);
        EXPECT_EQ(a.data_size, b.data_size);
      }
    }
  }
}

}  // namespace
