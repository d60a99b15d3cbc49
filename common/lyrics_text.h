#pragma once
// Time-tagged lyrics text: the file format both lyrics programs share.
//
// A lyrics file is plain bytes in the system's ANSI code page (no byte-order mark, no conversion),
// one sung line per text line, lines separated by CR LF. A line may carry time tags, seven bytes
// each, written as "[%02d:%02d]" (minutes, seconds); the tag written last stands first. Anything
// that is not a time tag is text, so every byte sequence is a valid lyrics file.
//
// Usage:
//   std::vector<std::string> lines = read_lyrics_lines(file, kEditorLineLimit);
//   std::vector<int> seconds = take_time_tags(lines[0]);   // display side: tags out, times kept
//   add_time_tag(lines[1], position_ms);                   // editor side: tag in front
//   remove_time_tags(lines[1], TagRemoval::first);
//   write_lyrics_file(path, lines);
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The longest line each program keeps; a longer line continues as the next line.
constexpr size_t kEditorLineLimit = 1022;
constexpr size_t kDisplayLineLimit = 509;

// A time tag is exactly this many bytes: "[", two minute bytes, a separator, two second bytes, "]".
constexpr size_t kTimeTagBytes = 7;

// Splits the stream, from its current position to its end, into lines of at most `limit` bytes.
// A line ends at CR LF, at a lone CR or at a lone LF (none of them swallows the byte after it).
// A line longer than the limit is cut after `limit` bytes and the rest, starting with the byte at
// the cut, is read as the following line. Trailing spaces (byte 32 only) are removed. Every line
// is delivered, empty ones too: a stream ending with a line end yields a final empty line, and an
// empty stream yields one empty line. `limit` 0 is taken as 1. Reading stops after `max_lines`
// lines, so a caller that bounds the lines also bounds the bytes read (about max_lines x limit).
std::vector<std::string> read_lyrics_lines(std::FILE* file, size_t limit, size_t max_lines = SIZE_MAX);

// The time, in whole seconds, of the 7 bytes at `tag` (which start with "[" and end with "]"):
// minutes * 60 + seconds, each field read as a decimal number within its two bytes (leading
// blanks, an optional sign, digits up to the first non-digit; no digits give 0). The separator
// byte is not examined.
int time_tag_seconds(const char* tag);

// Position of the first "[" of `line` when the first "]" after it closes a 7-byte tag, else npos.
// Later brackets are never examined: a line whose first bracket pair is not a time tag keeps all
// its tags as text.
size_t find_time_tag(const std::string& line);

// Cuts every recognised time tag out of `line` (the text around a tag is joined) and returns the
// times of 0 or more in the order they stood. Negative times are cut out all the same.
std::vector<int> take_time_tags(std::string& line);

enum class TagRemoval { first, all };
// Cuts the first recognised tag, or all of them; returns how many were cut.
int remove_time_tags(std::string& line, TagRemoval which);

// "[%02d:%02d]" for a playback second (seconds / 60, seconds % 60). Minutes of 100 or more give
// more than two digits, which no reader recognises as a tag.
std::string time_tag_text(int seconds);

// Puts the tag for a position in milliseconds in front of the line (tags included).
void add_time_tag(std::string& line, long position_ms);

// Writes the lines, CR LF between consecutive lines and none after the last; with no lines
// nothing is written. False when a byte could not be written.
bool write_lyrics_lines(std::FILE* file, const std::vector<std::string>& lines);

// Moves the file `from` over the file `to`, replacing it in one step; false when it cannot. The
// platform decides how: `rename_over` is the C library's rename, which replaces on POSIX systems;
// Windows needs MoveFileEx with its replace flag.
using FileReplacer = bool (*)(const std::string& from, const std::string& to);
bool rename_over(const std::string& from, const std::string& to);

// Writes the lines into a temporary file beside `path` (its name followed by ".new~"), which then
// replaces the file at `path`. False when anything fails; the file at `path` is then as it was and
// the temporary file is removed, so a full disk or a removed medium never leaves a cut file.
bool write_lyrics_file(const std::string& path, const std::vector<std::string>& lines, FileReplacer replace);
// The same for a file's bytes as they are to stand.
bool write_file_bytes(const std::string& path, const std::string& bytes, FileReplacer replace);
