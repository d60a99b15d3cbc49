// Lyrics files of today's tools: the encoding found from the mark or the bytes, the raw lines
// with their line ends (which put together give the file back), and the UTF-16 conversions.
#include "common/lyrics_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/lyrics_text.h"
#include "common/testing/lrc_fixtures.h"
#include "common/testing/lyrics_fakes.h"

namespace {

using namespace std::string_literals;
using E = LyricsEncoding;

TEST(LyricsBytes, EncodingFromTheMarkOrTheBytes) {
  struct Case {
    std::string bytes;
    E unicode_on, unicode_off;
  } cases[] = {
      {"\xEF\xBB\xBF[00:01]a", E::utf8_bom, E::ansi},
      {"\xFF\xFE[\0"s, E::utf16le, E::utf16le},
      {"\xFE\xFF\0["s, E::utf16be, E::utf16be},
      {"caf\xC3\xA9", E::utf8, E::ansi},           // valid UTF-8 holding a non-ASCII character
      {"plain ASCII", E::ansi, E::ansi},            // nothing to tell: the code page as before
      {"\xA7\x41\xA6\x6E", E::ansi, E::ansi},       // Big5 is not valid UTF-8
      {"caf\xC3", E::ansi, E::ansi},                // a cut character
      {"\xC0\xAF", E::ansi, E::ansi},               // an overlong form
      {"\xED\xA0\x80", E::ansi, E::ansi},           // a surrogate
      {"", E::ansi, E::ansi},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detect_lyrics_encoding(c.bytes, true), c.unicode_on) << c.bytes;
    EXPECT_EQ(detect_lyrics_encoding(c.bytes, false), c.unicode_off) << c.bytes;
  }
  EXPECT_EQ(detect_lyrics_encoding(lrcfixture::utf8_bom(), true), E::utf8_bom);
  EXPECT_EQ(detect_lyrics_encoding(lrcfixture::utf16le(), false), E::utf16le);
}

struct Line {
  std::string bytes, ending;
  bool cut;
  bool operator==(const RawLine& r) const { return bytes == r.bytes && ending == r.ending && cut == r.cut; }
};

TEST(LyricsBytes, RawLinesKeepTheirBytesAndLineEnds) {
  using namespace std::string_literals;
  struct Case {
    std::string body;
    E encoding;
    size_t limit;
    std::vector<Line> lines;
  } cases[] = {
      {"a  \r\nb\nc\rd", E::ansi, 10, {{"a  ", "\r\n", false}, {"b", "\n", false}, {"c", "\r", false}, {"d", "", false}}},
      {"a\r\n", E::ansi, 10, {{"a", "\r\n", false}, {"", "", false}}},
      {"", E::ansi, 10, {{"", "", false}}},
      {"\n\r\r\n", E::ansi, 10, {{"", "\n", false}, {"", "\r", false}, {"", "\r\n", false}, {"", "", false}}},
      {"abcdefg\r\n", E::ansi, 3, {{"abc", "", true}, {"def", "", true}, {"g", "\r\n", false}, {"", "", false}}},
      {"abc", E::ansi, 3, {{"abc", "", false}}},
      {"abc\r\n", E::ansi, 3, {{"abc", "\r\n", false}, {"", "", false}}},
      {"a\0\r\0\n\0b\0\n\0"s, E::utf16le, 10, {{"a\0"s, "\r\0\n\0"s, false}, {"b\0"s, "\n\0"s, false}, {"", "", false}}},
      {"\0a\0\r\0b"s, E::utf16be, 10, {{"\0a"s, "\0\r"s, false}, {"\0b"s, "", false}}},
      {"\r\x0A"s, E::utf16le, 10, {{"\r\x0A"s, "", false}}},   // U+0A0D is no line end
      {"a\0b"s, E::utf16le, 10, {{"a\0b"s, "", false}}},       // a stray last byte stays
      {"a\0b\0c\0"s, E::utf16le, 2, {{"a\0b\0"s, "", true}, {"c\0"s, "", false}}},
  };
  for (const Case& c : cases) {
    const std::vector<RawLine> got = split_raw_lines(c.body, c.encoding, c.limit);
    ASSERT_EQ(got.size(), c.lines.size()) << c.body;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(c.lines[i] == got[i]) << c.body << " line " << i;
  }
  EXPECT_EQ(split_raw_lines("a\nb\nc\n", E::ansi, 10, 2).size(), 2u);
}

// The classic reader's lines are the raw lines without their trailing spaces.
TEST(LyricsBytes, RawLinesAreTheClassicLinesWithTheirSpaces) {
  for (const std::string& bytes : {lrcfixture::trailing_spaces(), lrcfixture::lf_lines(), lrcfixture::utf8_bom()}) {
    MemoryStream s(bytes);
    const std::vector<std::string> classic = read_lyrics_lines(s.get(), kEditorLineLimit);
    const std::vector<RawLine> raw = split_raw_lines(bytes, E::ansi, kEditorLineLimit);
    ASSERT_EQ(classic.size(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      std::string trimmed = raw[i].bytes;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      EXPECT_EQ(trimmed, classic[i]);
    }
  }
}

TEST(LyricsBytes, Utf16TextBothWays) {
  using namespace std::string_literals;
  const std::string text = lrcfixture::utf8_bytes(u8"a你\U0001F3B5");
  EXPECT_EQ(utf16_bytes_to_utf8(body_of(lrcfixture::utf16_bytes(u"a你\U0001F3B5"), E::utf16le), false), text);
  EXPECT_EQ(utf16_bytes_to_utf8(body_of(lrcfixture::utf16_bytes(u"a你\U0001F3B5", true), E::utf16be), true), text);
  EXPECT_EQ(utf8_to_utf16_bytes(text, false), "a\0\x60\x4F\x3C\xD8\xB5\xDF"s);
  EXPECT_EQ(line_bytes(line_text("a\0\x60\x4F"s, E::utf16le), E::utf16le), "a\0\x60\x4F"s);
  // A lone surrogate, a stray byte and bytes that are not UTF-8 become U+FFFD.
  EXPECT_EQ(utf16_bytes_to_utf8("\x00\xD8x\0"s, false), "\xEF\xBF\xBDx");
  EXPECT_EQ(utf16_bytes_to_utf8("x\0y"s, false), "x\xEF\xBF\xBD");
  EXPECT_EQ(utf8_to_utf16_bytes("\xFFx", false), "\xFD\xFFx\0"s);
}

TEST(LyricsBytes, ReadsAStreamUpToItsLimit) {
  std::string bytes;
  MemoryStream small("0123456789");
  EXPECT_TRUE(read_stream_bytes(small.get(), 10, bytes));
  EXPECT_EQ(bytes, "0123456789");
  MemoryStream large(std::string(10000, 'x'));
  EXPECT_FALSE(read_stream_bytes(large.get(), 9999, bytes));
  EXPECT_TRUE(bytes.empty());
}

// Every truncated prefix of each fixture and randomly damaged copies: the raw lines give the body
// back byte for byte, in every encoding the bytes are taken in.
TEST(LyricsBytes, RawLinesGiveTheFileBackOnDamagedInput) {
  std::mt19937 random(7);
  for (const std::string& fixture : {lrcfixture::utf8_bom(), lrcfixture::utf16le(), lrcfixture::lf_lines(),
                                     lrcfixture::trailing_spaces()}) {
    std::vector<std::string> inputs;
    for (size_t n = 0; n <= fixture.size(); ++n) inputs.push_back(fixture.substr(0, n));
    for (int i = 0; i < 200; ++i) {
      std::string damaged = fixture;
      for (int flips = 0; flips < 4; ++flips)
        damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
      inputs.push_back(damaged);
    }
    for (const std::string& input : inputs) {
      for (E e : {E::ansi, E::utf8, E::utf8_bom, E::utf16le, E::utf16be}) {
        const std::string_view body = body_of(input, e);
        std::string joined;
        for (const RawLine& line : split_raw_lines(body, e, 7)) {
          joined += line.bytes + line.ending;
          ASSERT_TRUE(is_valid_utf8(line_text(line.bytes, e)) || !is_utf16(e));
        }
        ASSERT_EQ(joined, body);
      }
    }
  }
}

}  // namespace
