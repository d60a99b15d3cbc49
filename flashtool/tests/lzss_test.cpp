/*
 * Checks the LZSS decoder against hand-built streams, then encoder and decoder against each other.
 * In those streams a flag byte precedes up to eight items; a set bit marks a literal, a clear bit
 * a two-byte reference into a 4096-byte ring whose writing starts at 4078. ref encodes such a
 * reference and bytes assembles the stream. Round trips alone would also pass if both sides shared
 * a misreading of the format, which the fixed streams pin down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "flashtool/lzss.h"
#include "hex_fixture.h"
#include "lzss_memory.h"

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

std::span<const uint8_t> as_span(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A reference item's two bytes for ring position `pos` and `length`.
std::pair<int, int> ref(unsigned pos, unsigned length) {
  // pos has 12 bits: the low eight fill the first byte, the upper four the high nibble of the
  // second. The low nibble holds length - 3, so length must be 3 to 18. For 4078 (0xFEE) and 18
  // the bytes are EE and FF.
  return {static_cast<int>(pos & 0xff), static_cast<int>(((pos >> 4) & 0xf0) | (length - 3))};
}

TEST(LzssDecode, LiteralsComeOutAsTheyAre) {
  EXPECT_EQ(lzss_decode(bytes({0xff, 'a', 'b', 'c'})), bytes({'a', 'b', 'c'}));
}

TEST(LzssDecode, UnwrittenRingPositionsGiveZeros) {
  const auto [b1, b2] = ref(0, 5);
  EXPECT_EQ(lzss_decode(bytes({0x00, b1, b2})), std::vector<uint8_t>(5, 0));
}

TEST(LzssDecode, OverlappingReferenceRepeatsTheLastByte) {
  // "x" lands at 4078; the reference from 4078 of length 4 written at 4079 repeats it.
  const auto [b1, b2] = ref(4078, 4);
  EXPECT_EQ(lzss_decode(bytes({0x01, 'x', b1, b2})), bytes({'x', 'x', 'x', 'x', 'x'}));
}

TEST(LzssDecode, FlagBitsAreReadLeastSignificantFirst) {
  // Flags 0b00000101: literal, reference, literal.
  const auto [b1, b2] = ref(4078, 3);
  EXPECT_EQ(lzss_decode(bytes({0x05, 'A', b1, b2, 'B'})), bytes({'A', 'A', 'A', 'A', 'B'}));
}

TEST(LzssDecode, PositionUsesTheHighNibbleOfTheSecondByte) {
  // Write 'q' at 4078, then reference 0xFEE = 4078 of length 18.
  const auto [b1, b2] = ref(0xFEE, 18);
  EXPECT_EQ(b2 >> 4, 0xF);
  EXPECT_EQ(lzss_decode(bytes({0x01, 'q', b1, b2})), std::vector<uint8_t>(19, 'q'));
}

TEST(LzssDecode, WritePositionWrapsAroundTheRing) {
  // 30 literals: positions 4078..4095 and 0..11; then copy 3 bytes from position 0.
  std::vector<uint8_t> in;
  std::vector<uint8_t> expected;
  for (int i = 0; i < 30; ++i) {
    if (i % 8 == 0) in.push_back(0xff);
    in.push_back(static_cast<uint8_t>('a' + i % 26));
    expected.push_back(static_cast<uint8_t>('a' + i % 26));
  }
  // item 31 is the 7th of its group (30 % 8 = 6): rewrite the last flag byte's bit 6 to 0.
  in[in.size() - 7] = 0xbf;
  const auto [b1, b2] = ref(0, 3);
  in.push_back(static_cast<uint8_t>(b1));
  in.push_back(static_cast<uint8_t>(b2));
  // The first 18 literals fill 4078 to 4095, so ring position 0 holds literal 18 and the copy
  // gives 's', 't', 'u'.
  for (int k = 0; k < 3; ++k) expected.push_back(expected[18 + k]);
  EXPECT_EQ(lzss_decode(in), expected);
}

TEST(LzssDecode, StopsAtTheEndOfInputEvenInsideAnItem) {
  EXPECT_TRUE(lzss_decode({}).empty());
  EXPECT_TRUE(lzss_decode(bytes({0xff})).empty());
  EXPECT_EQ(lzss_decode(bytes({0x01, 'a', 0x05})), bytes({'a'})) << "half a reference is dropped";
}

TEST(LzssDecode, IntoABufferStopsWhenItIsFull) {
  const auto [b1, b2] = ref(4078, 18);
  const auto in = bytes({0x01, 'z', b1, b2});
  uint8_t out[8];
  // One literal and 18 copies would give 19 bytes; the limit cuts in the middle of the reference.
  EXPECT_EQ(lzss_decode_into(in, out, sizeof out), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), "zzzzzzzz");
}

TEST(LzssRoundTrip, IntelHexCompressesWellAndComesBackExactly) {
  const std::string hex = make_intel_hex(200000, 7);
  const std::vector<uint8_t> packed = lzss_encode(as_span(hex));
  EXPECT_LT(packed.size(), hex.size() * 6 / 10) << "Intel HEX text should compress well";
  const std::vector<uint8_t> back = lzss_decode(packed);
  ASSERT_EQ(back.size(), hex.size());
  EXPECT_EQ(std::memcmp(back.data(), hex.data(), hex.size()), 0);
}

TEST(LzssRoundTrip, RunsUseOverlappingReferences) {
  const std::string run(1000, 'F');
  const std::vector<uint8_t> packed = lzss_encode(as_span(run));
  // After the literal, 999 = 55 * 18 + 9 bytes take 56 references: 1 + 112 bytes plus 8 flag bytes
  // for 57 items make 121.
  EXPECT_LT(packed.size(), 150u) << "1000 equal bytes take one literal and 18-byte overlapping references";
  EXPECT_EQ(lzss_decode(packed), std::vector<uint8_t>(run.begin(), run.end()));
}

TEST(LzssRoundTrip, VariedInputs) {
  std::mt19937 rng(42);
  std::vector<std::vector<uint8_t>> inputs = {{}, {'a'}, {'a', 'b'}, {0, 0, 0, 0, 0}};
  // The sizes include both sides of the longest match, 18, and of the ring size, 4096.
  for (size_t n : {3u, 17u, 18u, 19u, 4095u, 4096u, 4097u, 10000u, 70000u}) {
    std::vector<uint8_t> random(n), text(n);
    for (size_t i = 0; i < n; ++i) {
      random[i] = static_cast<uint8_t>(rng());
      // Stretches of 250 bytes from three characters alternate with 250 from all 19, so matches
      // are plentiful, then scarcer.
      text[i] = static_cast<uint8_t>("0123456789ABCDEF:\r\n"[rng() % (i % 500 < 250 ? 3 : 19)]);
    }
    inputs.push_back(random);
    inputs.push_back(text);
  }
  // Matches that only exist at a distance of exactly 4095 and beyond.
  std::vector<uint8_t> far(9000);
  for (size_t i = 0; i < far.size(); ++i) far[i] = static_cast<uint8_t>(rng());
  std::copy(far.begin(), far.begin() + 40, far.begin() + 4095);
  // This copy lies 8292 bytes after the original and 4197 after the first copy, both out of the
  // ring's reach, so a reference to either would decode wrongly.
  std::copy(far.begin(), far.begin() + 40, far.begin() + 4096 + 100 + 4096);
  inputs.push_back(far);
  for (const auto& in : inputs) {
    EXPECT_EQ(lzss_decode(lzss_encode(in)), in) << "size " << in.size();
  }
}

TEST(LzssStream, FileBuffersGiveTheSameBytesAsMemory) {
  const std::string hex = make_intel_hex(150000, 3);  // several 32000-byte buffers both ways
  const std::vector<uint8_t> packed = lzss_encode(as_span(hex));
  const MemoryDecode d = lzss_decode_in_memory(packed);
  EXPECT_TRUE(d.result.ok);
  EXPECT_EQ(d.result.bytes_in, packed.size());
  EXPECT_EQ(d.result.bytes_out, hex.size());
  EXPECT_EQ(std::string(d.out.begin(), d.out.end()), hex);
}

}  // namespace
