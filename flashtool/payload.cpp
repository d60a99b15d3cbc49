/*
 * Converts the trailer and the archive header between their fixed byte layouts and plain structs,
 * and works out where the sound and the two archives begin. The offset constants are shared by the
 * parsing and serializing functions, so a layout change made there reaches both directions. The
 * stream readers fetch raw bytes and hand them to the parsers, which touch no file themselves. The
 * location functions come last in the chain, since they add up the two lengths of a parsed
 * trailer.
 */
#include "payload.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"

namespace {

// A length byte followed by `capacity` character bytes; a length byte beyond the field is cut to it.
std::string read_short_string(const uint8_t* p, size_t capacity) {
  const size_t n = std::min<size_t>(p[0], capacity);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

void write_short_string(uint8_t* p, size_t capacity, const std::string& s) {
  // The field must hold `capacity` + 1 bytes. Nothing behind the copied characters is written, so
  // padding is zero because both serializers start from a zeroed array.
  const size_t n = std::min(s.size(), capacity);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, s.data(), n);
}

// Field offsets of the trailer.
constexpr size_t kBootLengthAt = 0, kMainLengthAt = 4, kBootModelAt = 8, kMainModelAt = 17,
                 kIgnoreModelAt = 26, kBuiltForAt = 27, kMakerAt = 78, kLanguageAt = 142,
                 kCountriesAt = 143;
// A text field takes its capacity plus the length byte: 8 + 1 bytes put the main model at 17 and
// the ignore flag at 26. Bytes 129..141, between the maker text and the language, are not read and
// stay zero when written.
constexpr size_t kModelCapacity = 8, kTextCapacity = 50;

// Field offsets of the archive header.
constexpr size_t kNameAt = 0, kUnpackedAt = 13, kPackedAt = 17, kDateTimeAt = 21, kVersionAt = 25,
                 kSignatureAt = 34;
constexpr size_t kNameCapacity = 12, kVersionCapacity = 8;

}  // namespace

TrailerStatus parse_trailer(const uint8_t (&raw)[kTrailerSize], PayloadTrailer& out) {
  PayloadTrailer t;
  t.boot_length = read_i32le(raw + kBootLengthAt);
  t.main_length = read_i32le(raw + kMainLengthAt);
  // The location functions add these lengths up, so a negative one would point at the wrong bytes.
  if (t.boot_length < 0 || t.main_length < 0) {
    out = PayloadTrailer{};
    return TrailerStatus::kBadLength;
  }
  t.boot_model = read_short_string(raw + kBootModelAt, kModelCapacity);
  t.main_model = read_short_string(raw + kMainModelAt, kModelCapacity);
  t.ignore_model = raw[kIgnoreModelAt] == 1;
  t.built_for = read_short_string(raw + kBuiltForAt, kTextCapacity);
  t.maker = read_short_string(raw + kMakerAt, kTextCapacity);
  // A 50-character maker fits the field but loses its last character here; the writer applies the
  // same limit.
  if (t.maker.size() > kMakerTextMax) t.maker.resize(kMakerTextMax);
  t.language = raw[kLanguageAt];
  for (int i = 0; i < kCountryFlagCount; ++i) t.countries[i] = raw[kCountriesAt + i] == 1;
  out = std::move(t);
  return TrailerStatus::kOk;
}

bool read_trailer_bytes(std::FILE* in, uint8_t (&raw)[kTrailerSize]) {
  // A short read fills just part of this buffer, which is why `raw` is not the target of fread.
  uint8_t buffer[kTrailerSize];
  if (std::fread(buffer, 1, kTrailerSize, in) != kTrailerSize) return false;
  std::memcpy(raw, buffer, kTrailerSize);
  return true;
}

TrailerStatus read_trailer(std::FILE* in, PayloadTrailer& out) {
  uint8_t raw[kTrailerSize];
  // The cast comes before the minus because negating the unsigned size would wrap. On kShort `out`
  // keeps its old value, unlike on kBadLength.
  if (std::fseek(in, -static_cast<long>(kTrailerSize), SEEK_END) != 0 || !read_trailer_bytes(in, raw)) {
    return TrailerStatus::kShort;
  }
  return parse_trailer(raw, out);
}

std::array<uint8_t, kTrailerSize> serialize_trailer(const PayloadTrailer& t) {
  std::array<uint8_t, kTrailerSize> raw{};
  write_u32le(&raw[kBootLengthAt], static_cast<uint32_t>(t.boot_length));
  write_u32le(&raw[kMainLengthAt], static_cast<uint32_t>(t.main_length));
  write_short_string(&raw[kBootModelAt], kModelCapacity, t.boot_model);
  write_short_string(&raw[kMainModelAt], kModelCapacity, t.main_model);
  raw[kIgnoreModelAt] = t.ignore_model ? 1 : 0;
  write_short_string(&raw[kBuiltForAt], kTextCapacity, t.built_for);
  write_short_string(&raw[kMakerAt], kMakerTextMax, t.maker);
  raw[kLanguageAt] = t.language;
  for (int i = 0; i < kCountryFlagCount; ++i) raw[kCountriesAt + i] = t.countries[i] ? 1 : 0;
  return raw;
}

ArchiveHeader parse_archive_header(const uint8_t* bytes, size_t available) {
  ArchiveHeader h;
  // The default header has `compressed` false, so a file under 43 bytes is treated as plain data.
  if (available < kArchiveHeaderSize) return h;
  h.name = read_short_string(bytes + kNameAt, kNameCapacity);
  h.unpacked_size = read_u32le(bytes + kUnpackedAt);
  h.packed_size = read_u32le(bytes + kPackedAt);
  h.dos_date_time = read_u32le(bytes + kDateTimeAt);
  h.version = read_short_string(bytes + kVersionAt, kVersionCapacity);
  const size_t signature_length = sizeof(kArchiveSignature) - 1;
  // The length byte has to be exactly 8 as well; matching characters alone are not enough.
  const bool signature_ok = bytes[kSignatureAt] == signature_length &&
                            std::memcmp(bytes + kSignatureAt + 1, kArchiveSignature, signature_length) == 0;
  h.compressed = bytes[kNameAt] != 0 && signature_ok;
  return h;
}

ArchiveHeader read_archive_header(std::FILE* in) {
  uint8_t bytes[kArchiveHeaderSize];
  // After a short read the rest of `bytes` is uninitialized; passing `got` makes the parser return
  // before touching it.
  const size_t got = std::fread(bytes, 1, kArchiveHeaderSize, in);
  return parse_archive_header(bytes, got);
}

// `compressed` is not stored: it is derived again on parsing, which needs a non-empty name.
std::array<uint8_t, kArchiveHeaderSize> serialize_archive_header(const ArchiveHeader& h) {
  std::array<uint8_t, kArchiveHeaderSize> raw{};
  write_short_string(&raw[kNameAt], kNameCapacity, h.name);
  write_u32le(&raw[kUnpackedAt], h.unpacked_size);
  write_u32le(&raw[kPackedAt], h.packed_size);
  write_u32le(&raw[kDateTimeAt], h.dos_date_time);
  write_short_string(&raw[kVersionAt], kVersionCapacity, h.version);
  write_short_string(&raw[kSignatureAt], kVersionCapacity, kArchiveSignature);
  return raw;
}

// Out-of-range parts are clamped one by one, without checking the day against the month.
// 1999-12-31 23:59:58 gives date 19<<9 | 12<<5 | 31 = 0x279F and time 23<<11 | 59<<5 | 29 =
// 0xBF7D, together 0x279FBF7D.
uint32_t dos_date_time(int year, int month, int day, int hour, int minute, int second) {
  year = std::clamp(year, 1980, 2107);
  const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | std::clamp(month, 1, 12) << 5 |
                                              std::clamp(day, 1, 31));
  const uint32_t time = static_cast<uint32_t>(std::clamp(hour, 0, 23) << 11 | std::clamp(minute, 0, 59) << 5 |
                                              std::clamp(second, 0, 59) / 2);
  return date << 16 | time;
}

// The cast widens the whole sum, as two lengths near the int32_t limit would overflow. With boot
// 1000 and main 2000, main starts 2193 bytes from the end, boot 3193 and the sound 31151.
PieceLocation sound_location(const PayloadTrailer& t) {
  return {static_cast<int64_t>(kTrailerSize) + t.boot_length + t.main_length + kSoundSize, kSoundSize};
}

PieceLocation boot_location(const PayloadTrailer& t) {
  return {static_cast<int64_t>(kTrailerSize) + t.boot_length + t.main_length, t.boot_length};
}

PieceLocation main_location(const PayloadTrailer& t) {
  return {static_cast<int64_t>(kTrailerSize) + t.main_length, t.main_length};
}
