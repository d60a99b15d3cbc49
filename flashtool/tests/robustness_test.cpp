// Hostile payloads: every truncated prefix of real fixtures plus seeded byte flips and random
// bytes, through the trailer reader, the archive header reader and the decoder. Nothing may crash
// or read out of bounds (the sanitizer build checks that), and the output stays bounded.
#include <gtest/gtest.h>

#include <random>

#include "flashtool/flash_files.h"
#include "flashtool/flashpack.h"
#include "flashtool/lzss.h"
#include "hex_fixture.h"
#include "lzss_memory.h"
#include "test_support.h"

namespace {

// One input through every reader, the way a fuzzer entry point would take it.
void fuzz_one(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exact-size heap block: over-reads are caught
  const std::span<const uint8_t> in(copy);

  // Trailer from the end of the "program file".
  if (size > 0) {
    std::FILE* f = fmemopen(copy.data(), copy.size(), "rb");
    ASSERT_NE(f, nullptr);
    PayloadTrailer t;
    if (read_trailer(f, t) == TrailerStatus::kOk) {
      EXPECT_GE(t.boot_length, 0);
      EXPECT_GE(t.main_length, 0);
      EXPECT_LE(t.maker.size(), kMakerTextMax);
      EXPECT_LE(t.boot_model.size(), 8u);
    }
    std::fclose(f);
  }

  // Archive header and stream.
  const ArchiveHeader h = parse_archive_header(copy.data(), copy.size());
  EXPECT_LE(h.name.size(), 12u);
  const std::span<const uint8_t> stream = in.subspan(std::min(size, kArchiveHeaderSize));
  const std::vector<uint8_t> out = lzss_decode(stream);
  EXPECT_LE(out.size(), stream.size() * 9 + kLzssMaxMatch) << "output is bounded by the input";
  uint8_t small[64];
  const size_t n = lzss_decode_into(stream, small, sizeof small);
  EXPECT_EQ(n, std::min(out.size(), sizeof small));
  EXPECT_TRUE(std::equal(small, small + n, out.begin()));
  if (!stream.empty()) {
    const MemoryDecode d = lzss_decode_in_memory(stream);
    EXPECT_TRUE(d.result.ok);
    EXPECT_EQ(d.out.size(), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), d.out.begin(), d.out.end()));
  }
}

template <class Fn>
void prefixes_and_flips(const std::vector<uint8_t>& fixture, uint32_t seed, int flips, size_t prefix_step, Fn&& fn) {
  for (size_t n = 0; n <= fixture.size(); n += (n < 300 || fixture.size() - n < 300) ? 1 : prefix_step) {
    fn(fixture.data(), n);
  }
  std::mt19937 rng(seed);
  for (int i = 0; i < flips; ++i) {
    std::vector<uint8_t> mutated = fixture;
    const int changes = 1 + static_cast<int>(rng() % 8);
    for (int c = 0; c < changes; ++c) mutated[rng() % mutated.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
    fn(mutated.data(), mutated.size());
  }
}

std::vector<uint8_t> archive_fixture() {
  const std::string hex = make_intel_hex(3000, 21) + std::string(200, 'F');
  return build_archive("MAIN.HEX", {reinterpret_cast<const uint8_t*>(hex.data()), hex.size()},
                       dos_date_time(2001, 1, 1, 0, 0, 0));
}

TEST(Robustness, ArchivePrefixesAndFlips) {
  prefixes_and_flips(archive_fixture(), 1, 2000, 7, fuzz_one);
}

TEST(Robustness, TrailerPrefixesAndFlips) {
  const auto raw = serialize_trailer(standard_trailer());
  std::vector<uint8_t> fixture(100 + raw.size(), 0x4d);
  std::copy(raw.begin(), raw.end(), fixture.begin() + 100);
  prefixes_and_flips(fixture, 2, 3000, 1, fuzz_one);
}

TEST(Robustness, RandomBytes) {
  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> data(rng() % 600);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    fuzz_one(data.data(), data.size());
  }
}

// Whole payloads with hostile trailers and archives through the program's own file steps.
TEST(Robustness, PackedProgramPrefixesAndFlipsThroughTheFileSteps) {
  FlashRig rig;
  const std::string boot = make_intel_hex(800, 5), main = make_intel_hex(1500, 6);
  rig.pack(standard_trailer(), boot, main);
  const std::string packed = rig.files.contents("flashtool.exe");
  const std::vector<uint8_t> fixture(packed.begin(), packed.end());
  int extracted = 0;
  auto run_file_steps = [&](const uint8_t* data, size_t size) {
    DirectoryFiles files;
    files.write(files.program_name, std::string(reinterpret_cast<const char*>(data), size));
    uint8_t raw[kTrailerSize] = {};
    PayloadTrailer t;
    if (!read_trailer_file(files, raw) || parse_trailer(raw, t) != TrailerStatus::kOk) return;
    for (const PieceLocation& where : {boot_location(t), main_location(t)}) {
      if (!extract_piece(files, where, "c:\\arc.$$$").ok) continue;
      ++extracted;
      int64_t size_out = 0;
      files.read_only_hidden.erase("c:\\arc.$$$");
      if (unpack_archive(files, "c:\\arc.$$$", "c:\\hex.$$$", &size_out).ok) {
        EXPECT_LE(size_out, where.length * 9 + 18);
      }
      files.remove("c:\\arc.$$$");
      files.remove("c:\\hex.$$$");
    }
  };
  prefixes_and_flips(fixture, 4, 300, 997, run_file_steps);
  EXPECT_GT(extracted, 100) << "the fixture must reach the extraction and unpacking";
}

}  // namespace
