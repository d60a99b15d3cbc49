// The header reader on every truncated prefix of real layouts and on randomly damaged files:
// it must never read beyond the bytes it was given, never accept a format the players cannot
// handle, and tell a clean end from a cut field.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/testing/wav_builder.h"
#include "common/wav_file.h"

namespace {

using wavtest::FmtFields;
using wavtest::WavBuilder;

struct Fixture {
  std::vector<uint8_t> bytes;
  bool allow_8bit;
};

std::vector<Fixture> fixtures() {
  std::vector<uint8_t> samples(64);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 13);
  FmtFields ext;
  ext.extra = 2;
  FmtFields eight;
  eight.channels = 1;
  eight.rate = 22050;
  eight.bits = 8;
  FmtFields extensible;
  extensible.tag = 0xFFFE;
  return {
      {WavBuilder().fmt(FmtFields{}).data(samples).bytes(), false},
      {WavBuilder().padded_chunk("LIST", {1, 2, 3, 4, 5}).fmt(ext).chunk("fact", {0, 1, 0, 0}).data(samples).bytes(), false},
      {WavBuilder().fmt(extensible).data(samples).bytes(), false},
      {WavBuilder().fmt(eight).data(samples).bytes(), true},
  };
}

// Where the header of a well-formed fixture ends (the data offset).
uint32_t header_end(const Fixture& f) {
  MemoryStream file(f.bytes);
  WavFormat format{};
  return inspect_wav_header(file.get(), f.allow_8bit, format).data_offset;
}

bool plausible(const WavFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.sample_rate == 22050 || f.sample_rate == 44100) &&
         (f.sample_bytes == 1 || f.sample_bytes == 2) && f.block_align != 0;
}

TEST(WavHeaderRobustness, EveryTruncatedPrefix) {
  for (const Fixture& fx : fixtures()) {
    const uint32_t end = header_end(fx);
    ASSERT_GT(end, 0u);
    for (size_t len = 0; len <= fx.bytes.size(); ++len) {
      SCOPED_TRACE(len);
      std::vector<uint8_t> prefix(fx.bytes.begin(), fx.bytes.begin() + static_cast<long>(len));
      MemoryStream file(prefix);
      WavFormat format{};
      const WavHeaderResult r = inspect_wav_header(file.get(), fx.allow_8bit, format);
      if (len >= end) {
        EXPECT_EQ(r.status, WavHeaderStatus::usable);
        EXPECT_EQ(r.data_offset, end);
        // Only the bytes that are there can be read as samples.
        EXPECT_EQ(wav_bytes_in_file(file.get(), r.data_offset, r.data_size), len - end);
      } else {
        // Short of the data chunk the file is never usable, and the reason is an end of file,
        // never a bad value.
        EXPECT_NE(r.status, WavHeaderStatus::usable);
        EXPECT_NE(r.status, WavHeaderStatus::bad_value);
        EXPECT_EQ(r.data_offset, 0u);
      }
    }
  }
}

TEST(WavHeaderRobustness, SeededByteFlips) {
  std::mt19937 rng(20261213);
  int usable = 0;
  for (const Fixture& fx : fixtures()) {
    for (int round = 0; round < 3000; ++round) {
      std::vector<uint8_t> bytes = fx.bytes;
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
      MemoryStream file(bytes);
      WavFormat format{};
      const WavHeaderResult r = inspect_wav_header(file.get(), (round & 1) != 0, format);
      if (r.status != WavHeaderStatus::usable) continue;
      ++usable;
      ASSERT_TRUE(plausible(format));
      ASSERT_LE(r.data_offset, bytes.size());
      // Reading the whole claimed chunk into a buffer sized by what is really there.
      const uint32_t available = wav_bytes_in_file(file.get(), r.data_offset, r.data_size);
      ASSERT_LE(available, bytes.size() - r.data_offset);
      std::vector<uint8_t> data(available);
      EXPECT_EQ(std::fread(data.data(), 1, data.size(), file.get()), data.size());
    }
  }
  EXPECT_GT(usable, 0) << "flips that miss the header must leave the file readable";
}

}  // namespace
