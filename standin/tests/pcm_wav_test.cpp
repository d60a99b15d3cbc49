#include "standin/pcm_wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "standin/demo_clip.h"

namespace {

std::vector<unsigned char> to_bytes(const PcmClip& clip) {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  EXPECT_TRUE(write_pcm_wav(f, clip));
  std::fclose(f);
  std::vector<unsigned char> bytes(buf, buf + len);
  free(buf);
  return bytes;
}

bool parse(std::vector<unsigned char> bytes, PcmClip& clip, std::string& error) {
  if (bytes.empty()) bytes.push_back(0);  // fmemopen wants a non-empty buffer
  std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  const bool ok = read_pcm_wav(f, clip, error);
  std::fclose(f);
  return ok;
}

TEST(PcmWav, RoundTripsMonoAndStereo) {
  for (int ch : {1, 2}) {
    PcmClip in;
    in.channels = ch;
    in.sample_rate = 22050;
    in.samples = {0, 1, -1, 32767, -32768, 1234};
    PcmClip out;
    std::string error;
    ASSERT_TRUE(parse(to_bytes(in), out, error)) << error;
    EXPECT_EQ(out.channels, ch);
    EXPECT_EQ(out.sample_rate, 22050);
    EXPECT_EQ(out.samples, in.samples);
  }
}

TEST(PcmWav, SaysWhatItRejects) {
  PcmClip good;
  good.samples = {1, 2, 3, 4};
  const auto base = to_bytes(good);
  struct Case {
    size_t offset;
    unsigned char value;
    const char* expected;
  } cases[] = {
      {0, 'X', "not a WAV file"},
      {20, 3, "only PCM"},
      {34, 8, "only 16-bit"},
      {22, 3, "only mono or stereo"},
  };
  for (const auto& c : cases) {
    auto bytes = base;
    bytes[c.offset] = c.value;
    PcmClip out;
    std::string error;
    EXPECT_FALSE(parse(bytes, out, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(PcmWav, TruncatedAndFlippedFilesNeverCrash) {
  const auto base = to_bytes(make_demo_clip(0.01));
  for (size_t len = 0; len < 60; ++len) {
    PcmClip out;
    std::string error;
    parse(std::vector<unsigned char>(base.begin(), base.begin() + len), out, error);
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    auto bytes = base;
    for (int k = 0; k < 4; ++k) bytes[rng() % 48] = static_cast<unsigned char>(rng());
    PcmClip out;
    std::string error;
    if (parse(bytes, out, error)) {
      EXPECT_LE(out.samples.size() * 2, bytes.size());
    }
  }
}

TEST(DemoClip, IsDeterministicStereoAndAudible) {
  const PcmClip a = make_demo_clip(0.5), b = make_demo_clip(0.5);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.frames(), 22050u);
  int peak = 0;
  for (int16_t s : a.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 8000);
  EXPECT_LT(peak, 32767);
}

}  // namespace
