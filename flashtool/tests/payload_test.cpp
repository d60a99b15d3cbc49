/*
 * Pins down the byte layout of the payload: the trailer at its end, the positions of the pieces in
 * front of it, and the header of a packed archive. The trailer tests patch a hand-built byte image
 * and parse it, or serialize a structure and read it back through an in-memory stream. The layout
 * tests check distances measured from the end of the file. The header tests damage single bytes to
 * see which of them decide whether data counts as compressed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "flashtool/payload.h"

namespace {

// Builds the image by fixed offsets. Numbers are little-endian, so 0x10 0x27 reads as 0x2710 =
// 10000, and the zero fill supplies the high bytes. Texts have a length byte in front: 78 holds 13
// and the maker's characters start at 79.
std::array<uint8_t, kTrailerSize> sample_raw() {
  std::array<uint8_t, kTrailerSize> raw{};
  raw[0] = 0x10; raw[1] = 0x27;                  // boot length 10000
  raw[4] = 0x01; raw[5] = 0x02; raw[6] = 0x03;   // main length 0x030201
  raw[8] = 5; std::memcpy(&raw[9], "P2109xyz", 8);   // only 5 count
  raw[17] = 3; std::memcpy(&raw[18], "V90", 3);
  raw[26] = 1;
  raw[27] = 4; std::memcpy(&raw[28], "Test", 4);
  raw[78] = 13; std::memcpy(&raw[79], "Orvane Tallis", 13);
  raw[142] = 3;
  // Flag 17 gets the value 2 to prove that non-zero is not enough. Flag 49 sits at offset 192, the
  // last byte of the 193-byte trailer.
  raw[143 + 0] = 1; raw[143 + 16] = 1; raw[143 + 17] = 2; raw[143 + 49] = 1;
  return raw;
}

TEST(PayloadTrailer, ParsesEveryFieldLittleEndianWithLengthBytes) {
  const auto raw = sample_raw();
  PayloadTrailer t;
  // The parser takes a reference to an array of exactly kTrailerSize bytes, while data() yields a
  // plain pointer, hence the cast.
  ASSERT_EQ(parse_trailer(*reinterpret_cast<const uint8_t(*)[kTrailerSize]>(raw.data()), t), TrailerStatus::kOk);
  EXPECT_EQ(t.boot_length, 10000);
  EXPECT_EQ(t.main_length, 0x030201);
  EXPECT_EQ(t.boot_model, "P2109");
  EXPECT_EQ(t.main_model, "V90");
  EXPECT_TRUE(t.ignore_model);
  EXPECT_EQ(t.built_for, "Test");
  EXPECT_EQ(t.maker, "Orvane Tallis");
  EXPECT_EQ(t.language, 3);
  EXPECT_TRUE(t.countries[0]);
  EXPECT_TRUE(t.countries[16]);
  EXPECT_FALSE(t.countries[17]) << "a flag counts only when its byte is exactly 1";
  EXPECT_TRUE(t.countries[49]);
  EXPECT_FALSE(t.countries[1]);
}

TEST(PayloadTrailer, FlagBytesOtherThanOneAreNotSet) {
  auto raw = sample_raw();
  raw[26] = 2;
  PayloadTrailer t;
  parse_trailer(*reinterpret_cast<const uint8_t(*)[kTrailerSize]>(raw.data()), t);
  EXPECT_FALSE(t.ignore_model);
}

// Two limits are tested: a maker length of 50 yields 49 characters, and a model length of 200 is
// cut to the 8-byte field, so the length byte of the next text at offset 17 is not pulled in.
TEST(PayloadTrailer, MakerTextKeepsAtMost49CharactersAndOversizedLengthBytesAreCut) {
  auto raw = sample_raw();
  raw[78] = 50;
  std::memset(&raw[79], 'M', 50);
  raw[8] = 200;  // beyond the 8-byte field
  PayloadTrailer t;
  parse_trailer(*reinterpret_cast<const uint8_t(*)[kTrailerSize]>(raw.data()), t);
  EXPECT_EQ(t.maker, std::string(49, 'M'));
  EXPECT_EQ(t.boot_model, "P2109xyz");
}

// Offset at + 3 is the highest byte of each length, so 0x80 sets the sign bit: the boot length
// becomes 0x80002710, negative as a 32-bit value.
TEST(PayloadTrailer, NegativeLengthsMakeTheTrailerUnusable) {
  for (size_t at : {size_t{0}, size_t{4}}) {
    auto raw = sample_raw();
    raw[at + 3] = 0x80;
    PayloadTrailer t;
    t.maker = "left over";
    EXPECT_EQ(parse_trailer(*reinterpret_cast<const uint8_t(*)[kTrailerSize]>(raw.data()), t), TrailerStatus::kBadLength);
    // A bad length resets the whole result, so neither old contents nor half-parsed fields remain.
    EXPECT_EQ(t, PayloadTrailer{});
  }
}

// 0x7fffffff is the highest value with a clear sign bit, one below the first rejected one.
TEST(PayloadTrailer, LargestLengthIsAccepted) {
  auto raw = sample_raw();
  raw[0] = 0xff; raw[1] = 0xff; raw[2] = 0xff; raw[3] = 0x7f;
  PayloadTrailer t;
  ASSERT_EQ(parse_trailer(*reinterpret_cast<const uint8_t(*)[kTrailerSize]>(raw.data()), t), TrailerStatus::kOk);
  EXPECT_EQ(t.boot_length, 2147483647);
}

// The text placed in front makes the test fail if the reader starts at the beginning of the
// stream.
TEST(PayloadTrailer, SerializeAndReadBackFromTheEndOfAStream) {
  PayloadTrailer t;
  t.boot_length = 1234;
  t.main_length = 99999;
  t.boot_model = "B1";
  t.main_model = "MAINMODL";
  t.built_for = "somebody";
  t.maker = "Maker Inc";
  t.language = 4;
  t.countries[3] = t.countries[24] = true;
  const auto raw = serialize_trailer(t);
  std::string file = "leading bytes of the program";
  file.append(reinterpret_cast<const char*>(raw.data()), raw.size());
  // fmemopen works on the string's own buffer, so the string must stay alive and unresized until
  // fclose.
  std::FILE* f = fmemopen(file.data(), file.size(), "rb");
  PayloadTrailer back;
  EXPECT_EQ(read_trailer(f, back), TrailerStatus::kOk);
  std::fclose(f);
  EXPECT_EQ(back, t);
}

// One byte too few must leave the caller's trailer as it was, unlike a bad length, which clears
// it.
TEST(PayloadTrailer, AStreamShorterThanATrailerIsShort) {
  std::string file(kTrailerSize - 1, '\1');
  std::FILE* f = fmemopen(file.data(), file.size(), "rb");
  PayloadTrailer t;
  t.maker = "kept";
  EXPECT_EQ(read_trailer(f, t), TrailerStatus::kShort);
  EXPECT_EQ(t.maker, "kept");
  std::fclose(f);
  uint8_t raw[kTrailerSize];
  std::memset(raw, 7, sizeof raw);
  f = fmemopen(file.data(), file.size(), "rb");
  EXPECT_FALSE(read_trailer_bytes(f, raw));
  EXPECT_EQ(raw[0], 7) << "raw bytes stay as they were";
  std::fclose(f);
}

// From the end backwards come trailer, main, boot and sound. With 250 and 100 bytes, main starts
// 443 bytes from the end, boot 543 and sound 28501.
TEST(PayloadLayout, PiecesAreCountedBackFromTheEnd) {
  PayloadTrailer t;
  t.boot_length = 100;
  t.main_length = 250;
  EXPECT_EQ(main_location(t).from_end, 193 + 250);
  EXPECT_EQ(main_location(t).length, 250);
  EXPECT_EQ(boot_location(t).from_end, 193 + 250 + 100);
  EXPECT_EQ(sound_location(t).from_end, 193 + 250 + 100 + 27958);
  EXPECT_EQ(sound_location(t).length, 27958);
  // The sum is 4294995445, beyond even an unsigned 32-bit value, so the offsets must be computed
  // in 64 bits.
  t.boot_length = t.main_length = 2147483647;
  EXPECT_EQ(sound_location(t).from_end, int64_t{193} + 2 * int64_t{2147483647} + 27958) << "no 32-bit overflow";
}

// A plain function pointer is enough for the change because the lambdas in the table capture
// nothing.
struct HeaderCase {
  const char* what;
  void (*change)(std::array<uint8_t, kArchiveHeaderSize>&);
  bool compressed;
};

TEST(ArchiveHeader, CompressedOnlyWithNameAndExactSignature) {
  ArchiveHeader h;
  h.name = "MAIN.HEX";
  h.unpacked_size = 123456;
  h.packed_size = 54321;
  h.dos_date_time = dos_date_time(2001, 6, 15, 12, 30, 20);
  h.version = "0";
  // The signature's length byte is at 34 and its eight characters fill 35 to 42, the end of the
  // header. Each case starts from a newly serialized header, so changes don't add up.
  const HeaderCase cases[] = {
      {"as written", [](auto&) {}, true},
      {"empty name", [](auto& b) { b[0] = 0; }, false},
      {"signature length byte 7", [](auto& b) { b[34] = 7; }, false},
      {"signature letter case", [](auto& b) { b[35] = 'A'; }, false},
      {"last signature byte", [](auto& b) { b[42] = '$'; }, false},
      {"version is not tested", [](auto& b) { b[25] = 8; b[26] = 'x'; }, true},
  };
  for (const HeaderCase& c : cases) {
    auto raw = serialize_archive_header(h);
    c.change(raw);
    const ArchiveHeader back = parse_archive_header(raw.data(), raw.size());
    EXPECT_EQ(back.compressed, c.compressed) << c.what;
  }
  const auto raw = serialize_archive_header(h);
  const ArchiveHeader back = parse_archive_header(raw.data(), raw.size());
  EXPECT_EQ(back.name, "MAIN.HEX");
  EXPECT_EQ(back.unpacked_size, 123456u);
  EXPECT_EQ(back.packed_size, 54321u);
  EXPECT_EQ(back.dos_date_time, h.dos_date_time);
  // The DOS date is in the upper half with years counted from 1980, so 2001 is stored as 21. The
  // time below it counts seconds in steps of two, so 20 becomes 10.
  EXPECT_EQ(back.dos_date_time >> 16, (21u << 9) | (6u << 5) | 15u);
  EXPECT_EQ(back.dos_date_time & 0xffff, (12u << 11) | (30u << 5) | 10u);
  EXPECT_EQ(back.version, "0");
}

// The full header would be valid, so each shorter prefix is rejected for its length alone.
TEST(ArchiveHeader, FewerThan43BytesIsNotCompressed) {
  ArchiveHeader h;
  h.name = "X";
  const auto raw = serialize_archive_header(h);
  for (size_t n = 0; n < kArchiveHeaderSize; ++n) {
    std::string bytes(reinterpret_cast<const char*>(raw.data()), n);
    std::FILE* f = fmemopen(n ? bytes.data() : nullptr, n, "rb");
    // fmemopen may refuse a buffer of size zero; the empty case then goes straight to the parser.
    if (f == nullptr) {
      EXPECT_FALSE(parse_archive_header(raw.data(), n).compressed);
      continue;
    }
    EXPECT_FALSE(read_archive_header(f).compressed) << n;
    std::fclose(f);
  }
}

}  // namespace
