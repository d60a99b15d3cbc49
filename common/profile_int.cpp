/*
 * Turns the text of a settings value into a 32-bit integer by scanning it character by character;
 * unreadable text is no error, it just ends the number. The reader with prefixes and the decimal
 * reader are separate, and the variant with a default checks presence before it parses.
 */
#include "profile_int.h"

#include <cstdint>

namespace {
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than any base used here, so a character that is no digit ends the caller's loop.
  return 99;
}
}  // namespace

int parse_profile_int(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // Signs may repeat, each minus flipping the result: "--5" gives 5, "+-5" gives -5.
  while (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') negative = !negative;
    ++i;
  }
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    switch (text[i + 1]) {
      case 'x': case 'X': base = 16; i += 2; break;
      case 'o': case 'O': base = 8; i += 2; break;
      case 'b': case 'B': base = 2; i += 2; break;
      default: break;
    }
  }
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = digit_value(text[i]);
    if (d >= static_cast<int>(base)) break;
    value = value * base + static_cast<uint32_t>(d);  // wraps like the system's conversion
  }
  // Negating in unsigned arithmetic stays defined for every value, -2147483648 included.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

int profile_int_or(std::string_view text, bool present, int default_value) {
  if (!present || text.empty()) return default_value;
  return parse_profile_int(text);
}

int parse_decimal_int(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}
