// Rows and tag table of a lyrics file, ID3 rows, the highlighter, the double-click jump, the
// click hold, centring and the window and font fitting arithmetic.
#include "vislumen/lyrics_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "common/lyrics_bytes.h"
#include "common/lyrics_text.h"
#include "common/testing/lrc_fixtures.h"
#include "common/testing/lyrics_fakes.h"

namespace {


// The loader's result is dropped, so this helper suits only files that are expected to load. The
// content is returned by value and outlives the stream.
LyricsContent load(const std::string& bytes) {
  MemoryStream s(bytes);
  LyricsContent content;
  load_lyrics_content(s.get(), content);
  return content;
}

TEST(LoadLyrics, RowsStartWithASpaceAndLoseTheirTags) {
  // The second line has a tag on either side of its text, and both point to row 1. "[-1:00]" is
  // cut from its row but gives no table entry, which leaves four entries for five time tags. The
  // last line has no line end, so no empty row follows it.
  const LyricsContent c = load("[ti:Song]\r\n[00:10]Second[01:00]\r\n\r\n[00:05]\r\n[-1:00]neg\n[00:07]lf");
  const std::vector<std::string> rows = {" [ti:Song]", " Second", " ", " ", " neg", " lf"};
  EXPECT_EQ(c.rows, rows);
  ASSERT_EQ(c.tags.count(), 4);
  const TagEntry expected[] = {{5, 3}, {7, 5}, {10, 1}, {60, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.tags[i].second, expected[i].second) << i;
    EXPECT_EQ(c.tags[i].row, expected[i].row) << i;
  }
}

TEST(LoadLyrics, KeepsTheFirst255TagsInFileOrder) {
  std::string file;
  for (int i = 0; i < 300; ++i) file += time_tag_text(i) + "line\r\n";
  // Written in reverse so that file order differs from time order.
  std::vector<std::string> lines;
  {
    MemoryStream s(file);
    lines = read_lyrics_lines(s.get(), kDisplayLineLimit);
  }
  // The reader returns an empty line for the text behind the last line end. Left in, it would come
  // first after the reversal and move each row down by one.
  lines.pop_back();
  std::reverse(lines.begin(), lines.end());
  std::string reversed;
  for (const std::string& l : lines) reversed += l + "\r\n";
  // The limit applies while reading, before the sort. The 45 tags dropped are therefore the last
  // in the file, seconds 44 down to 0, although they are the earliest in time.
  const LyricsContent c = load(reversed);
  ASSERT_EQ(c.tags.count(), kMaxTags);
  // Rows 0..254 hold seconds 299 down to 45.
  EXPECT_EQ(c.tags[0].second, 45);
  EXPECT_EQ(c.tags[0].row, 254);
  EXPECT_EQ(c.tags[kMaxTags - 1].second, 299);
  EXPECT_EQ(c.tags[kMaxTags - 1].row, 0);
  // Lines past the tag limit still become rows: 300 lines and the empty one behind the last line
  // end.
  EXPECT_EQ(c.rows.size(), 301u);
}

// The two middle cases sit on either side of the limit: exactly kMaxLyricsRows lines are shown,
// one more is refused. The refusal must come early, without reading through a huge file.
TEST(LoadLyrics, AFileOfTooManyLinesIsNeitherShownNorReadToItsEnd) {
  struct Case {
    int lines;
    bool shown;
  };
  for (const Case c : {Case{kMaxLyricsRows - 1, true}, Case{kMaxLyricsRows, true}, Case{kMaxLyricsRows + 1, false},
                       Case{300000, false}}) {
    std::string file;
    for (int i = 0; i < c.lines; ++i) file += "[00:01]x\r\n";
    // Dropping the last "\r\n" keeps the row count equal to the line count; with it there would be
    // one more, empty row.
    file.pop_back();
    file.pop_back();
    MemoryStream s(file);
    LyricsContent content;
    // A row left from an earlier load shows that a refusal empties the content instead of leaving
    // the old rows in place.
    content.rows = {" old"};
    EXPECT_EQ(load_lyrics_content(s.get(), content), c.shown) << c.lines;
    EXPECT_EQ(content.rows.size(), c.shown ? static_cast<size_t>(c.lines) : 0u) << c.lines;
    EXPECT_EQ(content.tags.count(), c.shown ? std::min(c.lines, kMaxTags) : 0) << c.lines;
    // Nothing is read beyond the line after the limit (each line here is 10 bytes with its end).
    EXPECT_LE(std::ftell(s.get()), static_cast<long>(kMaxLyricsRows + 1) * 10) << c.lines;
  }
}

TEST(Highlight, FollowsThePositionThroughTheExampleTags) {
  // [00:10] on row 2, [00:05] on row 4.
  const LyricsContent c = load("a\r\nb\r\n[00:10]c\r\nd\r\n[00:05]e\r\n");
  for (int s = 0; s < 15; ++s) {
    // Each call passes -1 as the selected row, so the result depends on the position alone and not
    // on the step before.
    const HighlightAction a = highlight_action(c.tags, c.rows, s, -1);
    if (s < 5) {
      EXPECT_EQ(a.kind, HighlightAction::none) << s;
    } else {
      EXPECT_EQ(a.kind, HighlightAction::select) << s;
      EXPECT_EQ(a.row, s < 10 ? 4 : 2) << s;
    }
  }
  // The row already selected is left alone.
  EXPECT_EQ(highlight_action(c.tags, c.rows, 12, 2).kind, HighlightAction::none);
}

// An empty line with a tag marks a pause: from second 3 on no row is highlighted, and row 0 must
// not stay selected.
TEST(Highlight, EmptyTaggedRowClearsTheSelection) {
  const LyricsContent c = load("[00:01]a\r\n[00:03]\r\n");
  EXPECT_EQ(highlight_action(c.tags, c.rows, 2, -1).row, 0);
  const HighlightAction a = highlight_action(c.tags, c.rows, 3, 0);
  EXPECT_EQ(a.kind, HighlightAction::clear);
}

TEST(Highlight, NothingWithoutTags) {
  const LyricsContent c = load("a\r\nb");
  EXPECT_EQ(highlight_action(c.tags, c.rows, 5, -1).kind, HighlightAction::none);
}

// Compares the search with its rule on random tables. Before the first tag it returns index 0, so
// a caller has to compare the time itself to learn that no tag is due yet.
TEST(Highlight, BinarySearchFindsTheLastTagNotLater) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    TagTable t;
    // 1 to 40 tags, well below the table's limit, so none is dropped and n is also the entry
    // count. With times from 0 to 99 some tables hold equal times.
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) t.add(static_cast<int>(rng() % 100), i);
    t.sort();
    for (int s = -1; s < 110; ++s) {
      const int e = t.search(s);
      ASSERT_GE(e, 0);
      ASSERT_LT(e, n);
      if (s < t[0].second) {
        ASSERT_EQ(e, 0);
        continue;
      }
      ASSERT_LE(t[e].second, s);
      // Either an exact hit or the last entry not later than s.
      ASSERT_TRUE(t[e].second == s || e + 1 == n || t[e + 1].second > s) << s;
    }
  }
  // An empty table has no valid index, hence -1, which must not be used to read an entry.
  EXPECT_EQ(TagTable().search(3), -1);
}

// The target is the row's next tag after the current time, and from behind its last tag the first
// one again. Row 1 has tags at 20 and 80: from 30 the jump goes to 80, from 90 back to 20.
// Standing exactly on a tag differs by place: at 20 it goes on to 80, at 80 it stays at 80. Rows
// without a tag give no target.
TEST(Seek, DoubleClickJumpsToTheNextTagOfTheRow) {
  const LyricsContent c = load("x\r\n[00:20][01:20]refrain\r\n[00:40]other\r\nuntagged");
  struct Case {
    int row, now;
    std::optional<int> target;
  } cases[] = {
      {1, 30, 80}, {1, 90, 20}, {1, 0, 20}, {1, 80, 80}, {1, 20, 80}, {2, 50, 40}, {3, 5, std::nullopt},
      {0, 5, std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(seek_second_for_row(c.tags, k.row, k.now), k.target) << k.row << "@" << k.now;
}

// The hold counts calls, not seconds. A call that is held back does not mark its second as seen,
// so second 2 can be passed in each counted call and is still new when the hold ends.
TEST(ClickHold, SelectedRowStaysFor64RenderCallsWithANewSecond) {
  HighlightPacer pacer;
  EXPECT_TRUE(pacer.on_second(0));
  EXPECT_FALSE(pacer.on_second(0));
  EXPECT_TRUE(pacer.on_second(1));
  pacer.user_selected();
  // Render calls within the same second do not count.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(pacer.on_second(1));
  for (int i = 0; i < kClickHold; ++i) EXPECT_FALSE(pacer.on_second(2)) << i;
  EXPECT_TRUE(pacer.on_second(2));
  EXPECT_FALSE(pacer.on_second(2));
  // After a restart the second seen last counts as new again, so the same value is accepted once
  // more.
  pacer.restart();
  EXPECT_TRUE(pacer.on_second(2));
}

// The new top is the row less half the visible span, kept between 0 and the top that puts the last
// row at the bottom. For row 20 that is 20 - 10 / 2 = 15. For row 98 it would be 93, but 100 - 1 -
// 10 = 89 is the limit. In the last case the span of 11 is halved to 5, giving 45.
TEST(Centring, HighlightedRowGoesToTheMiddle) {
  struct Case {
    int row, top, bottom, count, expected;
  } cases[] = {
      {20, 0, 10, 100, 15},  // ten rows between top and bottom: five above the highlight
      {3, 0, 10, 100, 0},    // near the start
      {98, 80, 90, 100, 89}, // near the end: the last row stays at the bottom
      {5, 0, 20, 8, 0},      // fewer rows than the window holds
      {50, 40, 51, 100, 45},
  };
  for (const Case& c : cases) EXPECT_EQ(centered_top(c.row, c.top, c.bottom, c.count), c.expected) << c.row;
}

// Padding spaces at the end of a field are cut, and an empty field shows its label without a space
// behind the colon. Without a tag one message takes the place of the five field rows.
TEST(Id3Rows, LabelsAndFields) {
  Id3v1Tag tag{"Song  ", "Singer", "", "1999", "nice   "};
  const std::vector<std::string> rows = id3_rows(tag, english_id3_labels());
  const std::vector<std::string> expected = {"Title: Song", "Artist: Singer", "Album:", "Year: 1999",
                                             "Comment: nice", "Lyrics unavailable"};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(id3_rows(std::nullopt, english_id3_labels()),
            (std::vector<std::string>{"ID3 data unavailable", "Lyrics unavailable"}));
  EXPECT_EQ(id3_rows(std::nullopt, chinese_id3_labels()), (std::vector<std::string>{"無 ID3 資料", "無歌詞檔"}));
}

// The tag is found from the end of the file, so the 11 bytes in front of it must not matter.
TEST(Id3Reader, LastBytesOfTheFile) {
  std::string tag(128, '\0');
  tag.replace(0, 3, "TAG");
  tag.replace(3, 5, "Title");
  tag.replace(33, 30, std::string(30, 'A'));  // a full field has no zero byte
  tag.replace(93, 4, "2001");
  tag.replace(97, 7, "Comment");
  // Byte 126 is the last one of the comment field, which runs from 97 to 126.
  tag[126] = 'x';  // behind a zero byte: not part of the comment
  MemoryStream s("music bytes" + tag);
  const std::optional<Id3v1Tag> t = read_id3v1(s.get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->title, "Title");
  EXPECT_EQ(t->artist, std::string(30, 'A'));
  EXPECT_EQ(t->album, "");
  EXPECT_EQ(t->year, "2001");
  EXPECT_EQ(t->comment, "Comment");
  // 127 bytes, one too few for a tag; the next stream is long enough but has no "TAG" at the
  // place.
  MemoryStream short_file(tag.substr(1));
  EXPECT_FALSE(read_id3v1(short_file.get()));
  MemoryStream no_tag(std::string(200, 'T'));
  EXPECT_FALSE(read_id3v1(no_tag.get()));
}

// The new width is content, scroll bar and frame: 500 + 17 + 16 = 533. Centring gives (1024 - 516)
// / 2 = 254 and (768 - 300) / 2 = 234. A window that would pass the right edge moves left: 950 +
// 16 = 966, so its left side goes to 1024 - 966 = 58. The height stays as it was.
TEST(FitWindow, WidthFollowsTheLongestRow) {
  const WindowBox window{100, 80, 400, 300};  // client width 384: a frame of 16
  struct Case {
    const char* name;
    int content, scroll;
    bool h, v;
    WindowBox expected;
  } cases[] = {
      {"no centring", 500, 0, false, false, {100, 80, 516, 300}},
      {"scroll bar adds its width", 500, 17, false, false, {100, 80, 533, 300}},
      {"centred", 500, 0, true, true, {254, 234, 516, 300}},
      {"pushed back from the right edge", 950, 0, false, false, {58, 80, 966, 300}},
      {"never wider than the screen", 5000, 0, false, false, {0, 80, 1024, 300}},
  };
  for (const Case& c : cases) {
    const WindowBox b = fit_window_box(window, 384, c.content, c.scroll, 1024, 768, c.h, c.v);
    EXPECT_EQ(b.left, c.expected.left) << c.name;
    EXPECT_EQ(b.top, c.expected.top) << c.name;
    EXPECT_EQ(b.width, c.expected.width) << c.name;
    EXPECT_EQ(b.height, c.expected.height) << c.name;
  }
  // Each direction is centred on its own: (1024 - 400) / 2 = 312, while the top keeps its 80.
  const WindowBox centred = centered_box(window, 1024, 768, true, false);
  EXPECT_EQ(centred.left, 312);
  EXPECT_EQ(centred.top, 80);
}

TEST(FitFont, PointSizeThatFitsTheWidth) {
  // A row whose width grows by 10 pixels per point.
  auto width_at = [](int q) { return q * 10; };
  struct Case {
    int method, available, point, expected;
  } cases[] = {
      {1, 300, 12, 30},  // method 1 always fits: 30 points fill 300 pixels exactly
      {1, 305, 40, 30},
      {2, 300, 12, 12},  // method 2 leaves a size that fits
      {2, 300, 40, 30},  // and shrinks one that does not
      {1, 5, 12, 1},     // never below one point
      {1, -20, 12, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fitted_point_size(c.method, c.available, c.point, width_at), c.expected) << c.method << " " << c.available;
  // Uneven measurements: c + 1 too wide, c fits.
  auto uneven = [](int q) { return q * 7 + (q > 20 ? 9 : 0); };
  // By the slope of 7 alone 21 points would fit (147 of 150 pixels), but the step above 20 makes
  // them 156 wide. The answer has to come from a measurement of the candidate, not from proportion
  // alone.
  EXPECT_EQ(fitted_point_size(1, 150, 10, uneven), 20);
}

TEST(FitFont, HeightForAPointSizeTruncates) {
  struct Case {
    int points, ppi, height;
  } cases[] = {{11, 96, -14}, {12, 96, -16}, {10, 96, -13}, {11, 120, -18}, {72, 96, -96}, {1, 96, -1}, {0, 96, 0}};
  for (const Case& c : cases) EXPECT_EQ(font_height_for_points(c.points, c.ppi), c.height) << c.points << " pt";
}

// Only the low 16 bits of the row are known, and the result is the first row from top on that has
// them. With top 65530 a low word of 4 lies in the next block of 65536, so the row is 65536 + 4 =
// 65540.
TEST(Centring, BottomRowBeyond16BitsIsFoundAgain) {
  struct Case {
    int top;
    unsigned low_word;
    int row;
  } cases[] = {{0, 20, 20}, {65530, 65535, 65535}, {65530, 4, 65540}, {70000, (70020u & 0xFFFF), 70020},
               {131072, 5, 131077}};
  for (const Case& c : cases) EXPECT_EQ(row_from_low_word(c.top, c.low_word), c.row) << c.top;
}

// In the first title the space behind the last dash stays and only the player's name goes. In
// "a-b" the b stays too, and a title without a dash is kept whole with the name joined on.
TEST(WindowTitle, PlayerTitleCutAfterItsLastDash) {
  struct Case {
    const char* player;
    const char* shown;
  } cases[] = {
      {"3. Artist - Song - Winamp", "3. Artist - Song - Name"},
      {"Winamp 2.81", "Winamp 2.81Name"},
      {"a-", "a-Name"},
      {"a-b", "a-bName"},
      {"", "Name"},
  };
  for (const Case& c : cases) EXPECT_EQ(display_window_title(c.player, "Name"), c.shown) << c.player;
  // The result is cut to 511 characters however long the player's title is.
  EXPECT_EQ(display_window_title(std::string(600, 'x'), "Name").size(), 511u);
}

}  // namespace

namespace {

// A refused file is reported here but does not stop the test. EXPECT is needed because the ASSERT
// macros cannot be used in a function that returns a value.
LyricsContent load_lrc(const std::string& bytes) {
  MemoryStream s(bytes);
  LyricsContent content;
  EXPECT_TRUE(load_lrc_content(s.get(), content));
  return content;
}

std::vector<TagEntry> entries(const TagTable& t) {
  std::vector<TagEntry> out;
  for (int i = 0; i < t.count(); ++i) out.push_back(t[i]);
  return out;
}

// The sizes are compared first, because this form of std::equal reads as many entries from b as a
// has.
bool same_entries(const std::vector<TagEntry>& a, const std::vector<TagEntry>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const TagEntry& x, const TagEntry& y) {
           return x.second == y.second && x.row == y.row;
         });
}

// The real-looking file in UTF-8 with its mark and in UTF-16 LE gives the same rows and times:
// no header rows, no mark, word tags gone, times in milliseconds moved 250 ms sooner.
TEST(LoadLrc, TodaysFileInUtf8AndUtf16) {
  const std::vector<std::string> rows = {
      " ", lrcfixture::utf8_bytes(u8" 開頭 \U0001F3B5"), lrcfixture::utf8_bytes(u8" 你問我愛你有多深"),
      lrcfixture::utf8_bytes(u8" 我愛你有幾分"), " ", " end line"};
  // The `second` field counts milliseconds for these files, so 12090 is 12.09 s. Row 2 occurs
  // twice because its line is repeated at 62.05 s.
  const std::vector<TagEntry> tags = {{1250, 1}, {12090, 2}, {17550, 3}, {22800, 4}, {25506, 5}, {62050, 2}};
  for (const std::string& file : {lrcfixture::utf8_bom(), lrcfixture::utf16le()}) {
    const LyricsContent c = load_lrc(file);
    EXPECT_TRUE(c.unicode);
    EXPECT_TRUE(c.milliseconds);
    EXPECT_EQ(c.rows, rows);
    EXPECT_TRUE(same_entries(entries(c.tags), tags));
  }
}

TEST(LoadLrc, EveryTagFormOnLfLines) {
  const LyricsContent c = load_lrc(lrcfixture::lf_lines());
  EXPECT_FALSE(c.unicode);
  EXPECT_EQ(c.rows, (std::vector<std::string>{" first", " second", " third", " fourth", " fifth", " "}));
  EXPECT_TRUE(same_entries(entries(c.tags), {{5250, 0}, {5750, 1}, {6000, 2}, {7500, 3}, {8100, 4}}));
}

// Each rule on its own: a table of files and the rows and times they give.
TEST(LoadLrc, RulesOneByOne) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> rows;
    std::vector<TagEntry> tags;
  } cases[] = {
      {"trailing spaces go", lrcfixture::trailing_spaces(), {" one", " plain text", " ", " two", "  three"},
       {{1000, 0}, {2500, 3}, {3000, 4}}},
      {"an offset below the first tag", "[offset:-500]\r\n[00:01.00]a", {" a"}, {{1500, 0}}},
      {"a time moved below 0 is 0", "[00:00.10]a\r\n[offset:400]", {" a"}, {{0, 0}}},
      {"the last offset counts", "[offset:100]\n[offset:200]\n[00:01.00]a", {" a"}, {{800, 0}}},
      {"a header with a tag is a row", "[00:01.00][ar:x]", {" [ar:x]"}, {{1000, 0}}},
      {"ANSI bytes stay bytes", "[00:01.00]\xA7\x41\xA6\x6E", {" \xA7\x41\xA6\x6E"}, {{1000, 0}}},
      {"the old tags too", "[00:05]a", {" a"}, {{5000, 0}}},
  };
  for (const Case& c : cases) {
    const LyricsContent got = load_lrc(c.file);
    EXPECT_EQ(got.rows, c.rows) << c.what;
    EXPECT_TRUE(same_entries(entries(got.tags), c.tags)) << c.what;
  }
}

// Between two centisecond tags the highlight is on the earlier line; from the later one's time on,
// on that one; a double click jumps to the millisecond.
TEST(LoadLrc, HighlightAndJumpToTheMillisecond) {
  // In time order the tags are 5250, 5500, 5750 and 10000 on rows 0, 2, 1 and 2, so the highlight
  // jumps back and forth between rows.
  const LyricsContent c = load_lrc("[00:05.25]first\r\n[00:05.75]second\r\n[00:10.00][00:05.50]third");
  struct Step {
    int ms;
    int row;
  } steps[] = {{5249, -1}, {5250, 0}, {5499, 0}, {5500, 2}, {5749, 2}, {5750, 1}, {9999, 1}, {10000, 2}};
  for (const Step& s : steps) {
    const HighlightAction a = highlight_action(c.tags, c.rows, s.ms, -1);
    EXPECT_EQ(a.kind == HighlightAction::select ? a.row : -1, s.row) << s.ms;
  }
  EXPECT_EQ(seek_second_for_row(c.tags, 2, 6000), 10000);
  EXPECT_EQ(seek_second_for_row(c.tags, 2, 10500), 5500);
}

TEST(LoadLrc, TooLargeFiles) {
  LyricsContent c;
  // Line ends alone go over the row limit in a small file; the second stream is a single line, so
  // only the byte limit can refuse it.
  MemoryStream lines(std::string(kMaxLyricsRows + 1, '\n'));
  EXPECT_FALSE(load_lrc_content(lines.get(), c));
  EXPECT_TRUE(c.rows.empty());
  MemoryStream bytes(std::string(kMaxLyricsFileBytes + 1, 'x'));
  EXPECT_FALSE(load_lrc_content(bytes.get(), c));
}

}  // namespace
