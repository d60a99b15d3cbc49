// The INI integer reader on arbitrary value texts: no read beyond the text, and the rules that
// relate texts to each other (blanks skipped, a sign negates with wrap-around, empty = default).
#include <cstdint>
#include <string>
#include <string_view>

#include "common/profile_int.h"
#include "common/testing/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so a read past the end of the text is caught.
  const std::string owned(reinterpret_cast<const char*>(data), size);
  const std::string_view text(owned.data(), owned.size());
  const int value = parse_profile_int(text);
  FUZZ_CHECK(parse_profile_int(text) == value);

  FUZZ_CHECK(parse_profile_int(" \t" + owned) == value);
  if (text.empty() || (text[0] != ' ' && text[0] != '\t')) {
    const uint32_t negated = 0u - static_cast<uint32_t>(value);
    FUZZ_CHECK(parse_profile_int("-" + owned) == static_cast<int>(negated));
    FUZZ_CHECK(parse_profile_int("+" + owned) == value);
  }
  // Whatever follows a text that stops at a character other than a digit does not count.
  if (!text.empty() && (text.back() == ',' || text.back() == ';'))
    FUZZ_CHECK(parse_profile_int(owned + "123") == value);

  FUZZ_CHECK(profile_int_or(text, true, 77) == (text.empty() ? 77 : value));
  FUZZ_CHECK(profile_int_or(text, false, 77) == 77);
  return 0;
}
