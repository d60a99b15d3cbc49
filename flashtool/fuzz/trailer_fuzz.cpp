// The payload trailer at the end of the program file: read from a stream of any length, it is
// either short, unusable (and then empty) or parsed into fields that stay within their bounds and
// survive the packer's serialisation unchanged.
#include <cstdint>
#include <cstring>

#include "common/testing/fuzz_support.h"
#include "flashtool/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size);
  if (!file.get()) return 0;
  PayloadTrailer t;
  const TrailerStatus status = read_trailer(file.get(), t);
  if (size < kTrailerSize) {
    FUZZ_CHECK(status == TrailerStatus::kShort);
    return 0;
  }
  uint8_t raw[kTrailerSize];
  std::memcpy(raw, data + size - kTrailerSize, kTrailerSize);
  PayloadTrailer direct;
  FUZZ_CHECK(parse_trailer(raw, direct) == status);
  FUZZ_CHECK(direct == t);
  if (status == TrailerStatus::kBadLength) {
    FUZZ_CHECK(t == PayloadTrailer{});
    return 0;
  }
  FUZZ_CHECK(status == TrailerStatus::kOk);
  FUZZ_CHECK(t.boot_length >= 0 && t.main_length >= 0);
  FUZZ_CHECK(t.boot_model.size() <= 8 && t.main_model.size() <= 8);
  FUZZ_CHECK(t.built_for.size() <= 50 && t.maker.size() <= kMakerTextMax);
  // Piece locations are distances back from the end: positive and without overflow.
  FUZZ_CHECK(main_location(t).from_end >= static_cast<int64_t>(kTrailerSize));
  FUZZ_CHECK(boot_location(t).from_end >= main_location(t).from_end);
  FUZZ_CHECK(sound_location(t).from_end > boot_location(t).from_end);

  const auto bytes = serialize_trailer(t);
  uint8_t again_raw[kTrailerSize];
  std::memcpy(again_raw, bytes.data(), kTrailerSize);
  PayloadTrailer again;
  FUZZ_CHECK(parse_trailer(again_raw, again) == TrailerStatus::kOk);
  FUZZ_CHECK(again == t);
  return 0;
}
