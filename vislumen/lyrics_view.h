#pragma once
// What the lyrics window shows and how it follows the song: the rows and time tags of a lyrics
// file, the ID3 rows shown when there is none, the choice of the highlighted row for a playback
// second, the jump target of a double-clicked row, and the window and font fitting arithmetic.
// The Win32 shell measures text and moves windows; the decisions are made here.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "id3v1.h"

// The table holds the times of the first tags of a file, in file order.
constexpr int kMaxTags = 255;
// Render calls with a new second during which a row the user selected keeps the highlight.
constexpr int kClickHold = 64;
// Narrowest width the window is fitted to, in pixels.
constexpr int kMinContentWidth = 220;

struct TagEntry {
  int second = 0;
  int row = 0;
};

class TagTable {
 public:
  TagTable() { entries_.reserve(kMaxTags); }
  void clear() { entries_.clear(); }
  // False (and nothing stored) once the table is full.
  bool add(int second, int row);
  // Ascending by second; equal seconds in no particular order.
  void sort();
  int count() const { return static_cast<int>(entries_.size()); }
  const TagEntry& operator[](int i) const { return entries_[static_cast<size_t>(i)]; }

  // Binary search for the last entry whose second is at most `s` (an exact hit may be any of equal
  // entries); entry 0 also when `s` lies before every entry. -1 for an empty table.
  int search(int s) const;

 private:
  std::vector<TagEntry> entries_;
};

struct LyricsContent {
  std::vector<std::string> rows;  // ANSI bytes, or UTF-8 when `unicode`
  TagTable tags;                  // in seconds, or in milliseconds when `milliseconds`
  bool unicode = false;
  bool milliseconds = false;
};

// The most lines a lyrics file may have. The file is read on the player's visualization thread and
// every row goes into a list box, so a file of more lines (a song has a few hundred at most) is not
// shown; nor read beyond this many lines, which also bounds the bytes read (each line holds at
// most the display's line limit).
constexpr int kMaxLyricsRows = 10000;

// Rows of a lyrics file: each row is one space followed by the line with its time tags cut out;
// each time of 0 or more becomes a table entry for the row while the table has room. False, with
// no rows and no tags, for a file of more than kMaxLyricsRows lines.
bool load_lyrics_content(std::FILE* file, LyricsContent& content);

// The same for today's LRC files: the file's encoding is found from its byte-order mark or its
// bytes (rows in UTF-8 for a Unicode file); time tags to the millisecond, moved by the file's
// "[offset:...]" (a time moved below 0 becomes 0); header lines are not rows, and word tags are
// cut out of the rows. False, with no rows and no tags, for a file of more than kMaxLyricsRows
// lines or kMaxLyricsFileBytes bytes.
bool load_lrc_content(std::FILE* file, LyricsContent& content);

// The labels of the ID3 rows, in the system's language.
struct Id3Labels {
  std::string title, artist, album, year, comment, no_lyrics, no_id3;
};
Id3Labels english_id3_labels();
Id3Labels chinese_id3_labels();  // UTF-8; the shell converts them to the ANSI code page

// Six rows from a tag (label + field, trailing spaces removed, the last row saying there are no
// lyrics), or the two "unavailable" rows without one.
std::vector<std::string> id3_rows(const std::optional<Id3v1Tag>& tag, const Id3Labels& labels);

// What the highlighter does for one playback second.
struct HighlightAction {
  enum Kind { none, clear, select } kind = none;
  int row = -1;
};
HighlightAction highlight_action(const TagTable& tags, const std::vector<std::string>& rows, int second,
                                 int selected_row);

// New top row that puts `row` in the middle of the list: `top` and `bottom` are the rows at the top
// and at the bottom of the client area, `count` the number of rows.
int centered_top(int row, int top, int bottom, int count);

// Second to jump to for a double click on `row` at playback second `now`: of the row's tags, the
// first one later than now, or the row's first one when none is later. None for an untagged row.
std::optional<int> seek_second_for_row(const TagTable& tags, int row, int now);

// Decides when a playback second is handed to the highlighter.
class HighlightPacer {
 public:
  // The user selected a row: keep it for kClickHold render calls with a new second.
  void user_selected() { hold_ = kClickHold; }
  // New content: the next second is handed over whatever it is.
  void restart() { last_second_ = -1; }
  // True when `second` should be highlighted now.
  bool on_second(int second);
  int hold() const { return hold_; }

 private:
  int last_second_ = -1;
  int hold_ = 0;
};

// The font height (negative: the characters' height in pixels) for a point size at the screen's
// pixels per inch: -(points x pixels_per_inch / 72), the division truncating.
int font_height_for_points(int points, int pixels_per_inch);

// The list row whose index a list box reports in the 16-bit low word of an item-from-point answer,
// for a list whose top row is `top`: the rows on screen lie within 65535 rows of the top, so the
// row is found again even where the list holds more rows than 16 bits count.
int row_from_low_word(int top, unsigned low_word);

// The lyrics window's title for a player title: the title cut just after the byte that follows
// its last "-" (a title without one is kept whole), then `name`; at most 511 bytes.
std::string display_window_title(std::string_view player_title, std::string_view name);

// Window placement arithmetic (pixels, screen coordinates).
struct WindowBox {
  int left = 0, top = 0, width = 0, height = 0;
};

// Window after fitting its width to `content_width` (the widest row, plus `scroll_bar_width` when
// the list shows a vertical scroll bar): `client_width` is the current client width.
WindowBox fit_window_box(const WindowBox& window, int client_width, int content_width, int scroll_bar_width,
                         int screen_width, int screen_height, bool center_h, bool center_v);

// Window moved to the screen's middle in the directions asked for.
WindowBox centered_box(const WindowBox& window, int screen_width, int screen_height, bool center_h, bool center_v);

// Point size that makes the widest row fit `available` pixels: `width_at(q)` measures the widest
// row plus one character cell at q points. Method 1 always fits, method 2 only when the row at
// `point_size` is too wide (else `point_size` stays). Never below 1 point.
int fitted_point_size(int method, int available, int point_size, const std::function<int(int)>& width_at);
