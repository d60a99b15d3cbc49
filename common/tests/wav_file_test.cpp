/*
 * Runs the WAV header reader over small files built in memory, then checks the widening of 8-bit
 * samples and the writing of a header. One table of named cases feeds two tests: the first expects
 * the exact status, offsets and format, the second only the reduced answer of offset or 0. The
 * remaining header tests cover what a table row cannot show, such as what the caller's variables
 * hold after a refusal.
 */
#include "common/wav_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "common/testing/wav_builder.h"

namespace {

using wavtest::FmtFields;
using wavtest::WavBuilder;

// Neighbouring bytes differ by 7 modulo 256 and the first is 3, so a reader that stops one byte
// off the first sample picks up a different value.
std::vector<uint8_t> samples_bytes(size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
  return out;
}

// `extra` lengthens the fmt body past its basic 16 bytes; 2 gives an 18-byte body and moves the
// data offset from 44 to 46.
FmtFields fields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extra = 0) {
  return {.tag = tag, .channels = channels, .rate = rate, .bits = bits, .extra = extra};
}

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> file;
  bool allow_8bit;
  WavHeaderStatus status;
  uint32_t offset;  // when usable
  uint32_t size;    // when usable
  WavFormat format; // when usable
};

// Expected offsets are sums of chunk lengths, each being 8 bytes of identifier and size plus the
// body. Rows that are not usable carry zeros, and their status tells a wrong value from a clean
// end of file and from a cut field.
std::vector<HeaderCase> header_cases() {
  const auto body = samples_bytes(40);
  const auto list = samples_bytes(26);
  std::vector<HeaderCase> c;
  // 44 is 12 bytes of RIFF header, 8 + 16 of fmt and 8 of data heading.
  c.push_back({"canonical stereo 44100", WavBuilder().fmt(fields(1, 2, 44100, 16)).data(body).bytes(), false,
               WavHeaderStatus::usable, 44, 40, {2, 44100, 4, 2}});
  c.push_back({"mono 22050", WavBuilder().fmt(fields(1, 1, 22050, 16)).data(body).bytes(), false,
               WavHeaderStatus::usable, 44, 40, {1, 22050, 2, 2}});
  c.push_back({"fmt with 18 bytes", WavBuilder().fmt(fields(1, 2, 44100, 16, 2)).data(body).bytes(), false,
               WavHeaderStatus::usable, 46, 40, {2, 44100, 4, 2}});
  // With tag 1 the subformat plays no part in the decision; the longer body only moves the data to
  // 12 + 48 + 8 = 68.
  c.push_back({"fmt with 40 bytes", WavBuilder().fmt(fields(1, 1, 44100, 16, 24)).data(body).bytes(), false,
               WavHeaderStatus::usable, 68, 40, {1, 44100, 2, 2}});
  c.push_back({"LIST before fmt, fact between",
               WavBuilder().chunk("LIST", list).fmt(fields(1, 2, 22050, 16)).chunk("fact", {1, 0, 0, 0}).data(body).bytes(),
               false, WavHeaderStatus::usable, 12 + 34 + 24 + 12 + 8, 40, {2, 22050, 4, 2}});
  // The LIST chunk takes 8 + 27 + 1 bytes. Without counting the pad byte, the walk would read the
  // next identifier one byte early and miss the fmt chunk.
  c.push_back({"odd LIST chunk followed by its pad byte",
               WavBuilder().padded_chunk("LIST", samples_bytes(27)).fmt(fields(1, 1, 44100, 16)).data(body).bytes(),
               false, WavHeaderStatus::usable, 12 + 36 + 24 + 8, 40, {1, 44100, 2, 2}});
  // The fmt body has 17 bytes, of which the reader decodes 16. The seek to the next chunk passes
  // over the 17th and the pad byte that raw() supplies, so the chunk takes 8 + 17 + 1 = 26.
  c.push_back({"odd fmt chunk followed by its pad byte",
               WavBuilder().padded_chunk("junk", {9, 9, 9}).fmt(fields(1, 2, 44100, 16, 1)).raw({0}).data(body).bytes(),
               false, WavHeaderStatus::usable, 12 + 12 + 26 + 8, 40, {2, 44100, 4, 2}});
  c.push_back({"extensible 16-bit PCM", WavBuilder().fmt(fields(0xFFFE, 2, 44100, 16)).data(body).bytes(), false,
               WavHeaderStatus::usable, 68, 40, {2, 44100, 4, 2}});
  c.push_back({"extensible 8-bit PCM allowed", WavBuilder().fmt(fields(0xFFFE, 1, 22050, 8)).data(body).bytes(), true,
               WavHeaderStatus::usable, 68, 40, {1, 22050, 1, 1}});
  c.push_back({"extensible 8-bit PCM refused", WavBuilder().fmt(fields(0xFFFE, 1, 22050, 8)).data(body).bytes(), false,
               WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"extensible float", WavBuilder().fmt([] { auto f = fields(0xFFFE, 2, 44100, 16); f.subformat = 3; return f; }()).data(body).bytes(),
               true, WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"extensible 16 of 24 bits", WavBuilder().fmt([] { auto f = fields(0xFFFE, 2, 44100, 24); f.valid_bits = 16; return f; }()).data(body).bytes(),
               true, WavHeaderStatus::bad_value, 0, 0, {}});
  // Here the valid bits are the only ground for refusal: 16 stored bits would pass, but the
  // extensible form counts as PCM only when both numbers agree.
  c.push_back({"extensible 12 valid of 16 bits", WavBuilder().fmt([] { auto f = fields(0xFFFE, 2, 44100, 16); f.valid_bits = 12; return f; }()).data(body).bytes(),
               true, WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"extensible at 48000 Hz", WavBuilder().fmt(fields(0xFFFE, 2, 48000, 16)).data(body).bytes(), true,
               WavHeaderStatus::bad_value, 0, 0, {}});
  // A body under 40 bytes has just its first 16 read, so no subformat is known and tag 0xFFFE
  // alone is refused. The chunk itself is whole, hence bad_value and not truncated.
  c.push_back({"extensible form cut to 18 bytes", WavBuilder().fmt(fields(0xFFFE, 2, 44100, 16, 2)).data(body).bytes(), true,
               WavHeaderStatus::bad_value, 0, 0, {}});
  // The reader refuses only a block align of 0; 6 is passed on although two 16-bit channels make
  // 4.
  c.push_back({"block align kept as stored",
               WavBuilder().fmt([] { auto f = fields(1, 2, 44100, 16); f.block_align = 6; return f; }()).data(body).bytes(),
               false, WavHeaderStatus::usable, 44, 40, {2, 44100, 6, 2}});
  c.push_back({"8-bit allowed", WavBuilder().fmt(fields(1, 1, 22050, 8)).data(body).bytes(), true,
               WavHeaderStatus::usable, 44, 40, {1, 22050, 1, 1}});
  c.push_back({"8-bit refused", WavBuilder().fmt(fields(1, 1, 22050, 8)).data(body).bytes(), false,
               WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"48000 Hz", WavBuilder().fmt(fields(1, 2, 48000, 16)).data(body).bytes(), true,
               WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"24-bit", WavBuilder().fmt(fields(1, 2, 44100, 24)).data(body).bytes(), true,
               WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"3 channels", WavBuilder().fmt(fields(1, 3, 44100, 16)).data(body).bytes(), true,
               WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"float tag 3", WavBuilder().fmt(fields(3, 2, 44100, 16)).data(body).bytes(), true,
               WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"block align 0",
               WavBuilder().fmt([] { auto f = fields(1, 2, 44100, 16); f.block_align = 0; return f; }()).data(body).bytes(),
               true, WavHeaderStatus::bad_value, 0, 0, {}});
  // The walk fails at the data chunk because no format has been accepted yet; it does not look
  // further for one.
  c.push_back({"data before fmt", WavBuilder().data(body).fmt(fields(1, 2, 44100, 16)).bytes(), false,
               WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"lower-case riff", [] { auto b = wavtest::wav16(2, 44100, {1, 2}); b[0] = 'r'; return b; }(), false,
               WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"not WAVE", [] { auto b = wavtest::wav16(2, 44100, {1, 2}); b[8] = 'A'; return b; }(), false,
               WavHeaderStatus::bad_value, 0, 0, {}});
  c.push_back({"empty file", {}, false, WavHeaderStatus::end_of_file, 0, 0, {}});
  // The file ends exactly where another identifier could start, which is a clean end.
  c.push_back({"no data chunk", WavBuilder().fmt(fields(1, 2, 44100, 16)).chunk("LIST", list).bytes(), false,
               WavHeaderStatus::end_of_file, 0, 0, {}});
  // An end of file is clean only before an identifier. Here the identifier is read and its size is
  // missing, so even a read of zero bytes means truncated.
  c.push_back({"ends right after an identifier",
               WavBuilder().fmt(fields(1, 2, 44100, 16)).raw({'d', 'a', 't', 'a'}).bytes(), false,
               WavHeaderStatus::truncated, 0, 0, {}});
  // Only 13 of the 16 format bytes are left, so the chunk is marked incomplete and reported as
  // truncated, without judging its values.
  c.push_back({"ends inside the fmt body",
               [] { auto b = WavBuilder().fmt(fields(1, 2, 44100, 16)).bytes(); for (int i = 0; i < 3; ++i) b.pop_back(); return b; }(),
               false, WavHeaderStatus::truncated, 0, 0, {}});
  // The header reader reports the claimed size as it stands; cutting it to the bytes present is
  // the job of wav_bytes_in_file.
  c.push_back({"data size beyond the file", WavBuilder().fmt(fields(1, 2, 44100, 16)).data(body, 1000000).bytes(),
               false, WavHeaderStatus::usable, 44, 1000000, {2, 44100, 4, 2}});
  // The outcome does not depend on the width of long: either the seek is refused, or the next read
  // finds nothing, and both give end_of_file.
  c.push_back({"chunk size beyond the file", WavBuilder().fmt(fields(1, 2, 44100, 16)).chunk("LIST", list, 0xFFFFFFF0u).data(body).bytes(),
               false, WavHeaderStatus::end_of_file, 0, 0, {}});
  return c;
}

TEST(WavHeader, FixtureTable) {
  for (const HeaderCase& c : header_cases()) {
    SCOPED_TRACE(c.name);
    MemoryStream file(c.file);
    ASSERT_NE(file.get(), nullptr);
    // None of these numbers occurs in a usable row, so the comparisons below pass only if the
    // reader has set every member.
    const WavFormat before{7, 8, 9, 10};
    WavFormat format = before;
    const WavHeaderResult r = inspect_wav_header(file.get(), c.allow_8bit, format);
    EXPECT_EQ(r.status, c.status);
    if (c.status != WavHeaderStatus::usable) {
      // The format is not compared here, because a file can fail after its fmt chunk was accepted
      // and stored, as "no data chunk" does.
      EXPECT_EQ(r.data_offset, 0u);
      continue;
    }
    EXPECT_EQ(r.data_offset, c.offset);
    EXPECT_EQ(r.data_size, c.size);
    EXPECT_EQ(format.channels, c.format.channels);
    EXPECT_EQ(format.sample_rate, c.format.sample_rate);
    EXPECT_EQ(format.block_align, c.format.block_align);
    EXPECT_EQ(format.sample_bytes, c.format.sample_bytes);
    // The stream is left at the first sample.
    EXPECT_EQ(std::ftell(file.get()), static_cast<long>(c.offset));
    EXPECT_EQ(std::fgetc(file.get()), c.file[c.offset]);
  }
}

// An offset of 0 can stand for "unusable" because the samples of a usable file come after at least
// the RIFF header.
TEST(WavHeader, PlayerFormReportsOnlyUsableOrNot) {
  for (const HeaderCase& c : header_cases()) {
    SCOPED_TRACE(c.name);
    MemoryStream file(c.file);
    WavFormat format{};
    uint32_t size = 12345;
    const uint32_t offset = read_wav_header(file.get(), c.allow_8bit, format, size);
    if (c.status == WavHeaderStatus::usable) {
      EXPECT_EQ(offset, c.offset);
      EXPECT_EQ(size, c.size);
    } else {
      EXPECT_EQ(offset, 0u);
      EXPECT_EQ(size, 12345u) << "size is left alone for an unusable file";
    }
  }
}

// accept_format copies into the caller's format only after its last check, so a refused rate
// leaves no half-written mixture of old and new members.
TEST(WavHeader, RejectedFormatLeavesTheCallersFormatAlone) {
  MemoryStream file(WavBuilder().fmt(fields(1, 2, 48000, 16)).data(samples_bytes(8)).bytes());
  WavFormat format{1, 22050, 2, 2};
  inspect_wav_header(file.get(), false, format);
  EXPECT_EQ(format.channels, 1);
  EXPECT_EQ(format.sample_rate, 22050u);
  EXPECT_EQ(format.block_align, 2);
}

// The walk visits at most kWavMaxChunks chunks. The fmt chunk uses one of them, so the junk chunks
// exhaust the rest and the valid data chunk behind them is never reached.
TEST(WavHeader, EndlessTinyChunksAreCutOff) {
  WavBuilder b;
  b.fmt(fields(1, 2, 44100, 16));
  for (int i = 0; i < kWavMaxChunks; ++i) b.chunk("junk", {});
  b.data(samples_bytes(4));
  MemoryStream file(b.bytes());
  WavFormat format{};
  EXPECT_EQ(inspect_wav_header(file.get(), false, format).status, WavHeaderStatus::bad_value);
}

TEST(WavHeader, BytesInFileCutsTheClaimAtTheEnd) {
  const auto bytes = WavBuilder().fmt(fields(1, 2, 44100, 16)).data(samples_bytes(40), 1000000).bytes();
  MemoryStream file(bytes);
  WavFormat format{};
  uint32_t size = 0;
  const uint32_t offset = read_wav_header(file.get(), false, format, size);
  ASSERT_EQ(offset, 44u);
  // The file is 84 bytes long, so 84 - 44 = 40 bytes are there whatever the header claims.
  EXPECT_EQ(wav_bytes_in_file(file.get(), offset, size), 40u);
  // Measuring moves the stream to the end of the file, so the function must seek back to the data
  // offset for the caller to read samples next.
  EXPECT_EQ(std::ftell(file.get()), 44);
  EXPECT_EQ(wav_bytes_in_file(file.get(), offset, 12), 12u);
  // An offset past the end gives 0 and not a wrapped difference.
  EXPECT_EQ(wav_bytes_in_file(file.get(), 500, 12), 0u);
}

// The 8-bit samples lie packed at the front of the buffer that receives the 16-bit ones. Writing
// sample i fills bytes 2i and 2i + 1, so going from the last to the first never overwrites a byte
// still to be read; going forwards, sample 0 would destroy byte 1.
TEST(WavConvert, WidensInPlaceFromTheEnd) {
  const uint8_t input[] = {128, 0, 255, 1, 127, 129, 64};
  std::vector<int16_t> buffer(std::size(input));
  std::memcpy(buffer.data(), input, sizeof input);
  convert_u8_to_s16(buffer.data(), std::size(input));
  // Each value is (byte - 128) * 256: 128 gives 0, 0 gives -32768, and 255 gives 127 * 256 =
  // 32512, the highest possible result.
  const std::vector<int16_t> expected = {0, -32768, 32512, -32512, -256, 256, -16384};
  EXPECT_EQ(buffer, expected);
}

TEST(WavWrite, HeaderForThousandStereoFrames) {
  uint8_t h[kWavHeaderBytes];
  // 1000 frames of two 16-bit samples make 4000 bytes. The RIFF size leaves out its own first 8
  // bytes, so it is 4000 + 44 - 8 = 4036.
  make_wav_header(h, 2, 44100, 4000);
  auto u32 = [&](int at) { return read_u32le(h + at); };
  auto u16 = [&](int at) { return read_u16le(h + at); };
  EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
  EXPECT_EQ(u32(4), 4036u);
  EXPECT_EQ(std::memcmp(h + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), 2);
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 44100u * 4);
  EXPECT_EQ(u16(32), 4);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(std::memcmp(h + 36, "data", 4), 0);
  EXPECT_EQ(u32(40), 4000u);
}

TEST(WavWrite, RecordingLayoutReadsBack) {
  struct Case { int channels; uint32_t rate; };
  for (const Case c : {Case{1, 22050}, Case{2, 44100}}) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Samples go in first, behind a gap of 44 bytes for the header, since the header needs their
    // final byte count.
    ASSERT_EQ(std::fseek(f, 44, SEEK_SET), 0);
    const std::vector<int16_t> samples = {100, -200, 300, -400, 500, -600};
    const auto bytes = wavtest::pcm16_bytes(samples);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    // write_wav_header seeks to the start itself, so it fills the gap from wherever the stream
    // stood after the samples.
    ASSERT_TRUE(write_wav_header(f, c.channels, c.rate, static_cast<uint32_t>(bytes.size())));
    std::rewind(f);
    WavFormat format{};
    uint32_t size = 0;
    EXPECT_EQ(read_wav_header(f, false, format, size), 44u);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.sample_rate, c.rate);
    EXPECT_EQ(format.block_align, c.channels * 2);
    int16_t first = 0;
    uint8_t raw[2];
    // No seek is needed here, because read_wav_header has left the stream at the first sample.
    ASSERT_EQ(std::fread(raw, 1, 2, f), 2u);
    first = read_i16le(raw);
    EXPECT_EQ(first, 100);
    std::fclose(f);
  }
}

}  // namespace
