/*
 * Turns a lyrics file's bytes into lines and text and back. The caller reads the stream, detects
 * the encoding once and passes that same value to every later step, since mark, unit width and
 * byte order all follow from it. Splitting works on raw units and decodes nothing, so each line
 * keeps its exact bytes; conversion to UTF-8 happens per line, afterwards. The functions share no
 * state, and those that return a view point into the caller's buffer, which must outlive it.
 */
#include "lyrics_bytes.h"

namespace {

constexpr unsigned kCr = 13;
constexpr unsigned kLf = 10;
constexpr uint32_t kReplacement = 0xFFFD;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The UTF-8 character at `at`: its code point and its length, or length 0 when the bytes there
// are not one (overlong forms, surrogates and values above U+10FFFF included).
struct Utf8Char {
  uint32_t code = 0;
  size_t length = 0;
};

// `at` must lie inside `s`. The lead byte gives the length and the first bits, each following byte
// adds six more: E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC.
Utf8Char utf8_char_at(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  uint32_t code = 0;
  uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (at + length > s.size()) return {};
  for (size_t i = 1; i < length; ++i) {
    const unsigned b = byte(at + i);
    if ((b & 0xC0) != 0x80) return {};
    code = (code << 6) | (b & 0x3F);
  }
  // The lead byte alone doesn't rule these out: E0 80 80 has a valid shape but decodes to 0, below
  // the 0x800 that three bytes must reach.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// `unit` must fit in 16 bits; code points from 0x10000 up have to be split into two surrogates
// first.
void append_unit(std::string& out, uint32_t unit, bool big_endian) {
  const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
  out.push_back(big_endian ? high : low);
  out.push_back(big_endian ? low : high);
}

// A line end is one unit (CR, LF) or two (CR LF); its units are 1 or 2 bytes wide.
class Units {
 public:
  Units(std::string_view body, LyricsEncoding e)
      : body_(body), width_(is_utf16(e) ? 2 : 1), big_endian_(e == LyricsEncoding::utf16be) {}
  size_t width() const { return width_; }
  // The unit at byte `at`; the end of the body (or a stray byte) gives none.
  bool has(size_t at) const { return at + width_ <= body_.size(); }
  // Does no bounds check of its own, so has(at) must have been true before.
  unsigned at(size_t at) const {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(body_[i]); };
    if (width_ == 1) return b(at);
    return big_endian_ ? (b(at) << 8 | b(at + 1)) : (b(at + 1) << 8 | b(at));
  }

 private:
  std::string_view body_;
  size_t width_;
  bool big_endian_;
};

}  // namespace

bool read_stream_bytes(std::FILE* file, size_t max_bytes, std::string& bytes) {
  bytes.clear();
  char block[4096];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, file);
    // `bytes` never exceeds `max_bytes` here, so the subtraction can't wrap. Comparing before the
    // append keeps it that way, and a file of exactly `max_bytes` still passes.
    if (got > max_bytes - bytes.size()) {
      bytes.clear();
      return false;
    }
    bytes.append(block, got);
    if (got < sizeof block) break;
  }
  // A short read means either the end or an error; only this test tells them apart.
  if (std::ferror(file)) {
    bytes.clear();
    return false;
  }
  return true;
}

bool is_valid_utf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = utf8_char_at(bytes, at).length;
    if (length == 0) return false;
    at += length;
  }
  return true;
}

LyricsEncoding detect_lyrics_encoding(std::string_view bytes, bool unicode) {
  if (starts_with(bytes, kUtf16LeMark)) return LyricsEncoding::utf16le;
  if (starts_with(bytes, kUtf16BeMark)) return LyricsEncoding::utf16be;
  if (!unicode) return LyricsEncoding::ansi;
  if (starts_with(bytes, kUtf8Mark)) return LyricsEncoding::utf8_bom;
  bool non_ascii = false;
  for (char c : bytes) non_ascii = non_ascii || static_cast<unsigned char>(c) > 127;
  // Pure ASCII is reported as ANSI, because its bytes are the same in UTF-8 and nothing proves the
  // latter.
  return non_ascii && is_valid_utf8(bytes) ? LyricsEncoding::utf8 : LyricsEncoding::ansi;
}

bool is_unicode(LyricsEncoding e) { return e != LyricsEncoding::ansi; }
bool is_utf16(LyricsEncoding e) { return e == LyricsEncoding::utf16le || e == LyricsEncoding::utf16be; }

std::string_view byte_order_mark(LyricsEncoding e) {
  switch (e) {
    case LyricsEncoding::utf8_bom: return kUtf8Mark;
    case LyricsEncoding::utf16le: return kUtf16LeMark;
    case LyricsEncoding::utf16be: return kUtf16BeMark;
    default: return {};
  }
}

std::string_view body_of(std::string_view bytes, LyricsEncoding e) {
  const std::string_view mark = byte_order_mark(e);
  // The mark is cut only if it is really there. For encodings without one the empty mark matches
  // and cuts nothing.
  return starts_with(bytes, mark) ? bytes.substr(mark.size()) : bytes;
}

// Joining `bytes` and `ending` of all lines gives the body back, unless `max_lines` stopped the
// split early. "a\r\n" yields "a" with its CR LF, then an empty line.
std::vector<RawLine> split_raw_lines(std::string_view body, LyricsEncoding encoding, size_t limit, size_t max_lines) {
  // With a limit of 0 no unit would ever be consumed, and the loop would deliver empty lines
  // without moving on.
  if (limit == 0) limit = 1;
  const Units units(body, encoding);
  const size_t w = units.width();
  std::vector<RawLine> lines;
  size_t at = 0;
  while (lines.size() < max_lines) {
    RawLine line;
    const size_t start = at;
    size_t count = 0;
    bool at_end = false;
    for (;;) {
      if (!units.has(at)) {
        at_end = true;
        at = body.size();  // a stray last byte of UTF-16 stays in the line
        line.bytes.assign(body.substr(start, at - start));
        break;
      }
      const unsigned u = units.at(at);
      if (u == kCr || u == kLf) {
        line.bytes.assign(body.substr(start, at - start));
        size_t end = at + w;
        // The LF is looked for one unit on, not one byte on, so the pair is also found in UTF-16.
        if (u == kCr && units.has(end) && units.at(end) == kLf) end += w;
        line.ending.assign(body.substr(at, end - at));
        at = end;
        break;
      }
      // Tested after the line ends, so a line of exactly `limit` units followed by CR LF is not
      // cut. The current unit isn't consumed and opens the next line: "abcd" with limit 2 gives
      // "ab", marked as cut, and "cd".
      if (count == limit) {
        line.bytes.assign(body.substr(start, at - start));
        line.cut = true;
        break;
      }
      ++count;
      at += w;
    }
    lines.push_back(std::move(line));
    if (at_end) break;
  }
  return lines;
}

std::string utf16_bytes_to_utf8(std::string_view bytes, bool big_endian) {
  const Units units(bytes, big_endian ? LyricsEncoding::utf16be : LyricsEncoding::utf16le);
  std::string out;
  out.reserve(bytes.size());
  size_t at = 0;
  for (; units.has(at); at += 2) {
    const uint32_t u = units.at(at);
    if (u >= 0xD800 && u <= 0xDBFF && units.has(at + 2)) {
      const uint32_t low = units.at(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The extra step below skips the second unit, on top of the loop's own.
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    // A lone surrogate is replaced by itself; the unit after it is read anew and kept if valid.
    append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
  }
  if (at < bytes.size()) append_utf8(out, kReplacement);  // a stray byte
  return out;
}

std::string utf8_to_utf16_bytes(std::string_view text, bool big_endian) {
  std::string out;
  // Two output bytes per input byte is the most that can occur: ASCII and invalid bytes need two,
  // and a four-byte character needs four in all.
  out.reserve(text.size() * 2);
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = utf8_char_at(text, at);
    const uint32_t code = c.length ? c.code : kReplacement;
    // An invalid byte advances by one only, so that a valid character right after it is still
    // found.
    at += c.length ? c.length : 1;
    if (code >= 0x10000) {
      append_unit(out, 0xD800 + ((code - 0x10000) >> 10), big_endian);
      append_unit(out, 0xDC00 + ((code - 0x10000) & 0x3FF), big_endian);
    } else {
      append_unit(out, code, big_endian);
    }
  }
  return out;
}

std::string line_text(std::string_view bytes, LyricsEncoding e) {
  if (is_utf16(e)) return utf16_bytes_to_utf8(bytes, e == LyricsEncoding::utf16be);
  return std::string(bytes);
}

// Characters that line_text replaced with U+FFFD do not return to their first bytes, so an
// unchanged line has to be written from its RawLine.
std::string line_bytes(std::string_view text, LyricsEncoding e) {
  if (is_utf16(e)) return utf8_to_utf16_bytes(text, e == LyricsEncoding::utf16be);
  return std::string(text);
}
