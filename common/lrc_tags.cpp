/*
 * Parses, cuts and writes the times of LRC lines. lrc_tag_length is the one parser: it measures
 * the tag at a given place without changing the line, and the functions that take or remove tags
 * erase the length it reports, then search again. Header lines are told from time tags by the
 * letters after the bracket. Nothing is kept between calls; the caller's line is edited in place.
 */
#include "lrc_tags.h"

#include <cstdio>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Digits at `at` (up to `most` of them): their count and value (the value stops growing beyond
// `cap`, so that any count of digits is read without overflow).
size_t digits_at(std::string_view s, size_t at, size_t most, long cap, long& value) {
  value = 0;
  size_t n = 0;
  while (at + n < s.size() && n < most && is_digit(s[at + n])) {
    if (value <= cap) value = value * 10 + (s[at + n] - '0');
    ++n;
  }
  return n;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool same_letters(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != lower[i]) return false;
  return true;
}

}  // namespace

// Matches from left to right and writes `*ms` only after the closing byte is found, so a failed
// call leaves it alone. Seconds need exactly two digits but may exceed 59. "[1:02.5]" gives 62500
// ms and length 8.
size_t lrc_tag_length(std::string_view line, size_t at, char open, char close, int* ms) {
  if (at >= line.size() || line[at] != open) return 0;
  size_t i = at + 1;
  long minutes = 0, seconds = 0, fraction = 0;
  // Reading stops growing at 350009 at most, so an endless run of digits still ends above the
  // limit and is refused.
  const size_t minute_digits = digits_at(line, i, line.size(), kMaxLrcMinutes, minutes);
  if (minute_digits == 0 || minutes > kMaxLrcMinutes) return 0;
  i += minute_digits;
  if (i >= line.size() || line[i] != ':') return 0;
  ++i;
  if (digits_at(line, i, 2, 99, seconds) != 2) return 0;
  i += 2;
  long scale = 1;
  if (i < line.size() && (line[i] == '.' || line[i] == ':')) {
    const bool centiseconds = line[i] == ':';  // [mm:ss:xx]
    const size_t n = digits_at(line, i + 1, centiseconds ? 2 : 3, 999, fraction);
    if (n == 0 || (centiseconds && n != 2)) return 0;
    // The digit count gives the weight: ".5" is 5 * 100 = 500 ms, ".05" is 5 * 10 = 50 ms, ".005"
    // is 5 ms.
    scale = n == 1 ? 100 : n == 2 ? 10 : 1;
    i += 1 + n;
  }
  if (i >= line.size() || line[i] != close) return 0;
  if (ms) *ms = static_cast<int>((minutes * 60 + seconds) * 1000 + fraction * scale);
  return i + 1 - at;
}

size_t find_lrc_tag(const std::string& line) {
  const size_t open = line.find('[');
  if (open == std::string::npos || lrc_tag_length(line, open, '[', ']', nullptr) == 0) return std::string::npos;
  return open;
}

std::vector<int> take_lrc_tags(std::string& line) {
  std::vector<int> times;
  // Each pass shortens the line, so the loop ends. "[00:01.00][00:02.50]la" yields 1000 and 2500
  // and leaves "la".
  for (size_t at; (at = find_lrc_tag(line)) != std::string::npos;) {
    int ms = 0;
    line.erase(at, lrc_tag_length(line, at, '[', ']', &ms));
    times.push_back(ms);
  }
  return times;
}

int remove_lrc_tags(std::string& line, TagRemoval which) {
  int removed = 0;
  for (size_t at; (at = find_lrc_tag(line)) != std::string::npos;) {
    line.erase(at, lrc_tag_length(line, at, '[', ']', nullptr));
    ++removed;
    if (which == TagRemoval::first) break;
  }
  return removed;
}

void remove_word_tags(std::string& line) {
  // After a cut the search resumes at the same place, where the next tag may now stand; a "<" that
  // opens no tag is stepped over.
  for (size_t at = line.find('<'); at != std::string::npos; at = line.find('<', at)) {
    const size_t length = lrc_tag_length(line, at, '<', '>', nullptr);
    if (length)
      line.erase(at, length);
    else
      ++at;
  }
}

bool is_lrc_header(std::string_view line, std::optional<int>* offset_ms) {
  const std::string_view s = trimmed(line);
  if (s.size() < 3 || s.front() != '[' || s.back() != ']') return false;
  size_t word = 1;
  while (word < s.size() && is_letter(s[word])) ++word;
  if (word == 1 || word >= s.size() || s[word] != ':') return false;
  if (offset_ms && same_letters(s.substr(1, word - 1), "offset")) {
    // The length leaves out the final "]": in "[offset:+250]" `word` is 7 and the size 13, so 4
    // bytes from index 8 give "+250". Without a leading digit `*offset_ms` stays unset, yet the
    // line still counts as a header.
    std::string_view value = trimmed(s.substr(word + 1, s.size() - word - 2));
    const bool negative = !value.empty() && value.front() == '-';
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) value.remove_prefix(1);
    long ms = 0;
    // An offset of more than a few hours is not meant; it is kept within the tags' range.
    if (digits_at(value, 0, value.size(), 999999999, ms) > 0 && ms <= 999999999)
      *offset_ms = static_cast<int>(negative ? -ms : ms);
  }
  return true;
}

std::string lrc_tag_text(long position_ms) {
  if (position_ms < 0) position_ms = 0;
  char text[48];
  // The division truncates: 62509 ms becomes "[01:02.50]".
  std::snprintf(text, sizeof text, "[%02ld:%02ld.%02ld]", position_ms / 60000, position_ms / 1000 % 60,
                position_ms / 10 % 100);
  return text;
}

int remove_tags(std::string& line, TagForm form, TagRemoval which) {
  return form == TagForm::lrc ? remove_lrc_tags(line, which) : remove_time_tags(line, which);
}
