#pragma once
// Lyrics files as today's tools write them, for the tests of both lyrics programs: the texts are
// written here as the compiler's own UTF-8 and UTF-16 literals, so the fixtures do not depend on
// the converters under test.
#include <string>
#include <string_view>

namespace lrcfixture {

// The bytes of a UTF-16 literal, little- or big-endian, after the byte-order mark.
inline std::string utf16_bytes(std::u16string_view text, bool big_endian = false) {
  std::string out(big_endian ? "\xFE\xFF" : "\xFF\xFE");
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
  }
  return out;
}

inline std::string utf8_bytes(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// A real-looking LRC file: header tags, an offset, several tags on a line, word tags, an empty
// timed line, a character outside the Basic Multilingual Plane, CR LF lines.
#define LRC_FIXTURE_TEXT(prefix)                                                                          \
  prefix##"[ti:月亮代表我的心]\r\n[ar:鄧麗君]\r\n[al:Best]\r\n[by:lrc maker]\r\n[offset:+250]\r\n"        \
  prefix##"\r\n[00:01.50]開頭 \U0001F3B5\r\n[00:12.34][01:02.30]你問我愛你有多深\r\n"                       \
  prefix##"[00:17.80]<00:17.80>我愛<00:18.40>你有幾分\r\n[00:23.05]\r\n[00:25.756]end line"

// With a UTF-8 byte-order mark.
inline std::string utf8_bom() { return "\xEF\xBB\xBF" + utf8_bytes(LRC_FIXTURE_TEXT(u8)); }
// The same in UTF-16 LE, with its mark.
inline std::string utf16le() { return utf16_bytes(LRC_FIXTURE_TEXT(u)); }
// LF lines, tags of every form, no mark, ASCII only.
inline std::string lf_lines() {
  return "[ar:Band]\n[0:05.25]first\n[00:05.75]second\n[00:06]third\n[00:07:50]fourth\n[000:08.1]fifth\n";
}
// Trailing spaces, a lone CR, a blank line of spaces, a last line without line end.
inline std::string trailing_spaces() {
  return "[00:01.00]one   \r\nplain text  \r\n   \r[00:02.50]two \r\n[00:03.00] three  ";
}


}  // namespace lrcfixture
