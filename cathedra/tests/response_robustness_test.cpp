// Impulse-response loading on truncated and damaged files: every prefix of a valid file and
// seeded byte flips. Nothing may crash or read past what was read (the sanitizer build checks),
// and what is accepted is bounded by the bytes really present.
#include <gtest/gtest.h>

#include <random>

#include "cathedra/convolution_engine.h"
#include "engine_fixture.h"

namespace {

using namespace cathedra_test;

std::vector<uint8_t> fixture() {
  const Response r = random_response(2, 22050, 120, 42);
  wavtest::FmtFields f;
  f.channels = 2;
  f.rate = 22050;
  f.extra = 2;
  return wavtest::WavBuilder()
      .chunk("LIST", {'I', 'N', 'F', 'O', 'x'})
      .fmt(f)
      .chunk("fact", {1, 0, 0, 0})
      .data(wavtest::pcm16_bytes(r.samples))
      .bytes();
}

// Prepares from `bytes` in every stream format and runs a few blocks when it is ready.
void exercise(const std::vector<uint8_t>& bytes, const std::string& path) {
  ASSERT_TRUE(write_bytes(path, bytes));
  for (int half : {0, 1}) {
    ReverbSettings s;
    s.file1 = path;
    s.file2 = path;
    s.force_half_rate = half;
    s.spatial = half;
    std::unique_ptr<PreparedConvolution> e;
    const PreparationOutcome outcome = prepare_convolution(s, StreamFormat{44100, 2}, e);
    if (outcome != PreparationOutcome::ready) continue;
    // Stretching doubles the frames; nothing more than the file holds is ever taken.
    ASSERT_LE(e->n(), bytes.size()) << "response length bounded by the file";
    std::vector<int16_t> block = random_stream(576, 2, 1);
    for (int i = 0; i < 3; ++i) e->process(block.data(), 576, 2, 0.5f, true);
  }
}

TEST(ResponseRobustness, EveryTruncatedPrefix) {
  const std::vector<uint8_t> full = fixture();
  const std::string path = temp_path("prefix.wav");
  for (size_t len = 0; len <= full.size(); ++len) {
    SCOPED_TRACE(len);
    exercise(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(len)), path);
  }
}

TEST(ResponseRobustness, SeededByteFlips) {
  const std::vector<uint8_t> full = fixture();
  const std::string path = temp_path("flips.wav");
  std::mt19937 rng(2024);
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> bytes = full;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) {
      // Mostly the header, where the damage matters.
      const size_t at = rng() % 3 ? rng() % 72 : rng() % bytes.size();
      bytes[at] = static_cast<uint8_t>(rng());
    }
    SCOPED_TRACE(round);
    exercise(bytes, path);
  }
}

TEST(ResponseRobustness, RandomBytes) {
  const std::string path = temp_path("random.wav");
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes(rng() % 200);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    if (round % 2 == 0 && bytes.size() >= 12) std::copy_n("RIFF\0\0\0\0WAVE", 12, bytes.begin());
    exercise(bytes, path);
  }
}

}  // namespace
