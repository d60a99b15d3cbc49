#pragma once
// Lyrics files as today's tools write them: in UTF-8 (with or without a byte-order mark), in
// UTF-16 (with its mark) or in the system's ANSI code page, with CR LF, LF or CR line ends. The
// editor keeps every line's bytes and its line end as read, so that a line the user does not
// change is written back exactly; the display decodes the lines into text.
//
// Usage:
//   std::string bytes;
//   if (!read_stream_bytes(file, kMaxLyricsFileBytes, bytes)) ...            // too large
//   const LyricsEncoding e = detect_lyrics_encoding(bytes, /*unicode=*/true);
//   std::vector<RawLine> lines = split_raw_lines(body_of(bytes, e), e, kEditorLineLimit);
//   std::string text = line_text(lines[0].bytes, e);                          // UTF-8 or ANSI bytes
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum class LyricsEncoding {
  ansi,      // the system's code page, bytes kept as they are
  utf8,      // valid UTF-8 without a byte-order mark
  utf8_bom,  // UTF-8 after the mark EF BB BF
  utf16le,   // after the mark FF FE
  utf16be,   // after the mark FE FF
};

// The largest lyrics file either program reads (a song's lyrics take a few kilobytes).
constexpr size_t kMaxLyricsFileBytes = 8u << 20;

// The stream from its current position to its end; false (and `bytes` empty) when it holds more
// than `max_bytes` bytes or cannot be read.
bool read_stream_bytes(std::FILE* file, size_t max_bytes, std::string& bytes);

// A UTF-16 mark always decides. With `unicode` on, the UTF-8 mark, or valid UTF-8 holding a byte
// above 127, gives UTF-8; everything else is ANSI. With `unicode` off only the UTF-16 marks are
// recognised (a UTF-8 file is then bytes like any other).
LyricsEncoding detect_lyrics_encoding(std::string_view bytes, bool unicode);
bool is_unicode(LyricsEncoding encoding);
bool is_utf16(LyricsEncoding encoding);
// The byte-order mark the encoding starts with ("" for ANSI and UTF-8 without mark).
std::string_view byte_order_mark(LyricsEncoding encoding);
// The file's bytes after its mark.
std::string_view body_of(std::string_view bytes, LyricsEncoding encoding);
bool is_valid_utf8(std::string_view bytes);

// One line as it stands in the file: its bytes and the line end after them ("" for the last line
// and for a line cut at the length limit). In UTF-16 both hold whole 2-byte units (a stray last
// byte stays in the bytes).
struct RawLine {
  std::string bytes;
  std::string ending;
  bool cut = false;  // ended at the length limit: the next line continues it without a line end
};

// Splits the body into lines of at most `limit` characters (bytes, or UTF-16 units). A line ends
// at CR LF, a lone CR or a lone LF; a longer line is cut and continues as the next one. Every line
// is delivered, empty ones too: a body ending with a line end yields a final empty line, and an
// empty body one empty line. Stops after `max_lines` lines. `limit` 0 is taken as 1.
std::vector<RawLine> split_raw_lines(std::string_view body, LyricsEncoding encoding, size_t limit,
                                     size_t max_lines = SIZE_MAX);

// A line's bytes as text: UTF-16 becomes UTF-8 (a unit that is not part of a character becomes
// U+FFFD); the other encodings are their bytes.
std::string line_text(std::string_view bytes, LyricsEncoding encoding);
// Text back into the file's bytes (the inverse of line_text).
std::string line_bytes(std::string_view text, LyricsEncoding encoding);

// UTF-8 (a byte that does not start a valid character becomes U+FFFD) into UTF-16 units as bytes.
std::string utf8_to_utf16_bytes(std::string_view text, bool big_endian);
std::string utf16_bytes_to_utf8(std::string_view bytes, bool big_endian);
