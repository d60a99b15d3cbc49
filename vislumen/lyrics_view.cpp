/*
 * Turns a lyrics file into display rows plus a table of time tags, and does the arithmetic that
 * follows playback and places the window. Both loaders reset the content, append rows, record tags
 * by row index and sort the table last; the highlight search and the double-click jump depend on
 * that sorting. Table times and playback time must share one unit, seconds or milliseconds, as the
 * content's flag says.
 */
#include "lyrics_view.h"

#include <algorithm>
#include <climits>

#include "common/lrc_tags.h"
#include "common/lyrics_bytes.h"
#include "common/lyrics_text.h"

bool TagTable::add(int second, int row) {
  if (count() >= kMaxTags) return false;
  entries_.push_back({second, row});
  return true;
}

void TagTable::sort() {
  std::sort(entries_.begin(), entries_.end(), [](const TagEntry& a, const TagEntry& b) { return a.second < b.second; });
}

// Needs a sorted table. Entry lo is at or before s unless lo is 0, and hi is either the count or
// an entry after s. With seconds 5, 9, 14 and s = 10, lo moves to 1, hi to 2, and 1 is returned.
int TagTable::search(int s) const {
  if (entries_.empty()) return -1;
  int lo = 0;
  int hi = count();
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    const int at = entries_[static_cast<size_t>(mid)].second;
    if (at == s) return mid;
    if (s > at)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

bool load_lyrics_content(std::FILE* file, LyricsContent& content) {
  content = LyricsContent();
  // One line beyond the limit is asked for, to tell a file of exactly kMaxLyricsRows lines from a
  // longer one.
  std::vector<std::string> lines = read_lyrics_lines(file, kDisplayLineLimit, kMaxLyricsRows + 1);
  if (lines.size() > static_cast<size_t>(kMaxLyricsRows)) return false;
  for (std::string& line : lines) {
    std::string row = " " + line;
    const int index = static_cast<int>(content.rows.size());
    for (int second : take_time_tags(row)) content.tags.add(second, index);
    content.rows.push_back(std::move(row));
  }
  if (content.tags.count() > 1) content.tags.sort();
  return true;
}

bool load_lrc_content(std::FILE* file, LyricsContent& content) {
  content = LyricsContent();
  content.milliseconds = true;
  std::string bytes;
  if (!read_stream_bytes(file, kMaxLyricsFileBytes, bytes)) return false;
  const LyricsEncoding encoding = detect_lyrics_encoding(bytes, true);
  std::vector<RawLine> lines = split_raw_lines(body_of(bytes, encoding), encoding, kDisplayLineLimit,
                                               kMaxLyricsRows + 1);
  if (lines.size() > static_cast<size_t>(kMaxLyricsRows)) return false;
  content.unicode = is_unicode(encoding);
  std::optional<int> offset;
  std::vector<TagEntry> found;  // in file order; the offset may come after the first tags
  for (const RawLine& line : lines) {
    std::string text = line_text(line.bytes, encoding);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const std::vector<int> times = take_lrc_tags(text);
    // A line with times is never taken for a header. The row index is computed after this skip, so
    // skipped headers leave no gap in the numbering.
    if (times.empty() && is_lrc_header(text, &offset)) continue;
    remove_word_tags(text);
    const int row = static_cast<int>(content.rows.size());
    for (int ms : times) found.push_back({ms, row});
    content.rows.push_back(" " + text);
  }
  for (const TagEntry& e : found) {
    // A positive offset makes lines earlier: 1000 ms with offset 1500 gives -500, clamped to 0.
    // long long keeps a large negative offset from overflowing.
    const long long shifted = static_cast<long long>(e.second) - offset.value_or(0);
    // Adding before sorting means a full table keeps the first tags of the file, not the earliest
    // times.
    if (!content.tags.add(static_cast<int>(std::clamp<long long>(shifted, 0, INT_MAX)), e.row)) break;
  }
  if (content.tags.count() > 1) content.tags.sort();
  return true;
}

Id3Labels english_id3_labels() {
  return {"Title: ", "Artist: ", "Album: ", "Year: ", "Comment: ", "Lyrics unavailable", "ID3 data unavailable"};
}

Id3Labels chinese_id3_labels() {
  return {"歌名/標題：", "歌者/作者：", "專輯：", "年份：", "備註：", "無歌詞檔", "無 ID3 資料"};
}

namespace {
std::string trimmed_row(const std::string& label, const std::string& value) {
  std::string row = label + value;
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}
}  // namespace

std::vector<std::string> id3_rows(const std::optional<Id3v1Tag>& tag, const Id3Labels& labels) {
  if (!tag) return {labels.no_id3, labels.no_lyrics};
  return {trimmed_row(labels.title, tag->title),   trimmed_row(labels.artist, tag->artist),
          trimmed_row(labels.album, tag->album),   trimmed_row(labels.year, tag->year),
          trimmed_row(labels.comment, tag->comment), labels.no_lyrics};
}

HighlightAction highlight_action(const TagTable& tags, const std::vector<std::string>& rows, int second,
                                 int selected_row) {
  const int entry = tags.search(second);
  if (entry < 0) return {};
  // search also answers 0 for a time before the first entry; this tells the two apart.
  if (entry == 0 && second < tags[0].second) return {};  // before the first tagged line
  const int row = tags[entry].row;
  if (row == selected_row || row < 0 || row >= static_cast<int>(rows.size())) return {};
  if (rows[static_cast<size_t>(row)] == " ") return {HighlightAction::clear, -1};
  return {HighlightAction::select, row};
}

int centered_top(int row, int top, int bottom, int count) {
  const int visible = bottom - top;
  int new_top = row - visible / 2;
  if (new_top < 0) new_top = 0;
  // With top 10, bottom 30 and count 100, row 95 asks for top 85, which would run past the end, so
  // it becomes 79. A list shorter than the view goes negative here and ends at 0.
  if (visible + new_top >= count) new_top = count - 1 - visible;
  return std::max(new_top, 0);
}

std::optional<int> seek_second_for_row(const TagTable& tags, int row, int now) {
  const TagEntry* first = nullptr;
  const TagEntry* chosen = nullptr;
  for (int i = 0; i < tags.count(); ++i) {
    const TagEntry& e = tags[i];
    if (e.row != row) continue;
    if (!first) first = &e;
    chosen = &e;
    if (e.second > now) break;
  }
  if (!chosen) return std::nullopt;
  // The loop stops at the first tag after now. If it ran out instead, the last tag is kept when it
  // equals now, and otherwise the jump wraps to the first.
  if (chosen->second < now) chosen = first;
  return chosen->second;
}

bool HighlightPacer::on_second(int second) {
  if (second == last_second_) return false;
  if (hold_ > 0) {
    // last_second_ is left alone during a hold, so a second that arrives while holding still
    // counts as new afterwards and the highlight catches up. restart() does not end a hold.
    --hold_;
    return false;
  }
  last_second_ = second;
  return true;
}

WindowBox fit_window_box(const WindowBox& window, int client_width, int content_width, int scroll_bar_width,
                         int screen_width, int screen_height, bool center_h, bool center_v) {
  WindowBox box = window;
  // Borders, kept on top of the new content: window 400, client 380, content 500 and scroll bar 16
  // give a width of 536.
  const int frame = window.width - client_width;
  box.width = std::min(screen_width, frame + content_width + scroll_bar_width);
  if (center_h) {
    box.left = (screen_width - box.width) / 2;
  } else if (box.left + box.width > screen_width) {
    box.left = screen_width - box.width;
  }
  if (center_v) box.top = (screen_height - window.height) / 2;
  return box;
}

WindowBox centered_box(const WindowBox& window, int screen_width, int screen_height, bool center_h, bool center_v) {
  WindowBox box = window;
  if (center_h) box.left = (screen_width - window.width) / 2;
  if (center_v) box.top = (screen_height - window.height) / 2;
  return box;
}

int fitted_point_size(int method, int available, int point_size, const std::function<int(int)>& width_at) {
  int p = point_size;
  if (method == 1 || width_at(p) > available) {
    const int at72 = width_at(72);
    if (at72 <= 0) return std::max(p, 1);
    // Assumes width grows in proportion to size: 300 pixels available and 1000 at 72 points give
    // 21. Real fonts deviate, so 22 is measured first, then 21; if both are too wide, 20 is taken
    // unmeasured.
    const int c = static_cast<int>(static_cast<long long>(std::max(available, 0)) * 72 / at72);
    p = c + 1;
    if (width_at(c + 1) > available) p = width_at(c) > available ? c - 1 : c;
  }
  return std::max(p, 1);
}

std::string display_window_title(std::string_view player_title, std::string_view name) {
  constexpr size_t kMaxTitle = 511;
  std::string title(player_title);
  const size_t dash = title.rfind('-');
  // For a title ending in "-", resizing to dash + 2 would lengthen it with a zero byte, hence the
  // size check.
  if (dash != std::string::npos && dash + 2 < title.size()) title.resize(dash + 2);
  title += name;
  if (title.size() > kMaxTitle) title.resize(kMaxTitle);
  return title;
}

int font_height_for_points(int points, int pixels_per_inch) {
  return -static_cast<int>(static_cast<long long>(points) * pixels_per_inch / 72);
}

int row_from_low_word(int top, unsigned low_word) {
  // The subtraction wraps modulo 65536: top 65530 with low word 4 gives 10, so row 65540.
  return top + static_cast<int>((low_word - static_cast<unsigned>(top)) & 0xFFFFu);
}
