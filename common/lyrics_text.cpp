/*
 * Reads lyrics as lines of text, handles the seven-byte time tags in them and writes files by way
 * of a temporary one. Tags are located by the distance between their brackets alone, and their
 * fields are read leniently, so parsing never fails. The take and remove functions edit the
 * caller's line and repeat the search until its first "[" no longer opens a tag. Both file writers
 * share one routine that puts the finished file in place only after it was written and closed
 * without error.
 */
#include "lyrics_text.h"

namespace {

constexpr int kCr = 13;
constexpr int kLf = 10;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// One field of a tag, read as the C library reads a number, but never beyond its two bytes.
int field_value(const char* field, size_t size) {
  size_t i = 0;
  while (i < size && is_blank(field[i])) ++i;
  bool negative = false;
  if (i < size && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  int value = 0;
  for (; i < size && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

}  // namespace

// Trailing spaces are dropped from every line. The length test comes after the tests for CR and
// LF, so a line of exactly `limit` bytes keeps its own line end. At least one line is returned, an
// empty one for an empty stream.
std::vector<std::string> read_lyrics_lines(std::FILE* file, size_t limit, size_t max_lines) {
  if (limit == 0) limit = 1;
  std::vector<std::string> lines;
  std::string line;
  // One byte of look-ahead is enough: it is set only as a line ends, and the next line takes it
  // first.
  int pending = EOF;  // a byte already read that belongs to the next line
  bool have_pending = false;
  auto next = [&]() -> int {
    if (have_pending) {
      have_pending = false;
      return pending;
    }
    return std::getc(file);
  };
  for (;;) {
    line.clear();
    bool at_end = false;
    for (;;) {
      const int c = next();
      if (c == EOF) {
        at_end = true;
        break;
      }
      if (c == kCr) {
        // CR LF is one line end; a lone CR ends the line and leaves the next byte alone.
        const int after = next();
        if (after != kLf && after != EOF) {
          pending = after;
          have_pending = true;
        }
        break;
      }
      if (c == kLf) break;
      if (line.size() == limit) {
        // The line is full: this byte starts the next line instead of being lost.
        pending = c;
        have_pending = true;
        break;
      }
      line.push_back(static_cast<char>(c));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    if (at_end || lines.size() >= max_lines) break;
  }
  return lines;
}

// `tag` points at the "[" and needs six readable bytes. The byte between the fields is not looked
// at: "[02:15]" gives 2 * 60 + 15 = 135.
int time_tag_seconds(const char* tag) { return field_value(tag + 1, 2) * 60 + field_value(tag + 4, 2); }

size_t find_time_tag(const std::string& line) {
  const size_t open = line.find('[');
  if (open == std::string::npos) return std::string::npos;
  const size_t close = line.find(']', open + 1);
  // Only the first "]" after the bracket counts, and what stands between them is not checked, so
  // "[Intro]" passes as a tag with time 0.
  if (close == std::string::npos || close - open != kTimeTagBytes - 1) return std::string::npos;
  return open;
}

std::vector<int> take_time_tags(std::string& line) {
  std::vector<int> times;
  for (size_t at; (at = find_time_tag(line)) != std::string::npos;) {
    const int seconds = time_tag_seconds(line.data() + at);
    line.erase(at, kTimeTagBytes);
    // A tag with a negative time, such as "[-1:00]" with -60, is cut from the line but not
    // returned.
    if (seconds >= 0) times.push_back(seconds);
  }
  return times;
}

int remove_time_tags(std::string& line, TagRemoval which) {
  int removed = 0;
  for (size_t at; (at = find_time_tag(line)) != std::string::npos;) {
    line.erase(at, kTimeTagBytes);
    ++removed;
    if (which == TagRemoval::first) break;
  }
  return removed;
}

std::string time_tag_text(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "[%02d:%02d]", seconds / 60, seconds % 60);
  return text;
}

// Fractions of a second are dropped: 135900 ms becomes "[02:15]". The new tag goes before any
// already there.
void add_time_tag(std::string& line, long position_ms) {
  line.insert(0, time_tag_text(static_cast<int>(position_ms / 1000)));
}

bool write_lyrics_lines(std::FILE* file, const std::vector<std::string>& lines) {
  bool ok = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Line ends go between lines, not after the last, so {"a", ""} writes "a" and one CR LF, which
    // read_lyrics_lines reads back as the same two lines.
    if (i > 0) ok = ok && std::fwrite("\r\n", 1, 2, file) == 2;
    const std::string& l = lines[i];
    ok = ok && (l.empty() || std::fwrite(l.data(), 1, l.size(), file) == l.size());
  }
  return ok;
}

// With an existing `to`, POSIX rename replaces it while the Windows C runtime fails; the writers
// below therefore depend on the replacer they are given.
bool rename_over(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

namespace {

template <class Write>
bool write_through_temporary(const std::string& path, FileReplacer replace, Write write) {
  // The temporary file lies beside the target, so the replacement stays within one folder. A
  // leftover of that name is overwritten.
  const std::string temporary = path + ".new~";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const bool written = write(file);
  // Closing flushes buffered data and can fail even when every write succeeded, so its result
  // counts too. It runs whether or not `write` succeeded, which releases the file before it is
  // renamed or removed.
  const bool closed = std::fclose(file) == 0;
  if (written && closed && replace(temporary, path)) return true;
  std::remove(temporary.c_str());
  return false;
}

}  // namespace

bool write_lyrics_file(const std::string& path, const std::vector<std::string>& lines, FileReplacer replace) {
  return write_through_temporary(path, replace, [&](std::FILE* file) { return write_lyrics_lines(file, lines); });
}

bool write_file_bytes(const std::string& path, const std::string& bytes, FileReplacer replace) {
  return write_through_temporary(path, replace, [&](std::FILE* file) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  });
}
