// The editor's document commands: the walking selection of the tag command, line insertion and
// removal, tag clearing, and the save of the rows.
#include "cuemark/lyrics_document.h"

#include <gtest/gtest.h>

#include "common/lyrics_text.h"
#include "common/testing/lyrics_fakes.h"

namespace {

using Rows = std::vector<std::string>;

// The stream lives only as long as this call; the rows are strings of their own, so the returned
// document does not need it.
LyricsDocument document(const std::string& bytes) {
  MemoryStream s(bytes);
  LyricsDocument d;
  d.load(s.get());
  return d;
}

TEST(Document, LoadsRowsWithoutSelection) {
  LyricsDocument d = document("a\r\n[00:01]b\r\n\r\nc\r\n");
  // Four line ends give five rows: the text after the last one is empty but still counts as a row.
  EXPECT_EQ(d.rows(), (Rows{"a", "[00:01]b", "", "c", ""}));
  EXPECT_FALSE(d.has_selection());
  // The last row is 4, so 7 clears the selection instead of being clamped to the end.
  d.select(7);
  EXPECT_EQ(d.selected(), -1);
  d.select(1);
  EXPECT_EQ(d.selected_text(), "[00:01]b");
}

// The first tag goes on row 0 and the walk passes the empty rows 1 and 2 to stop at 3. The second
// moves on to 4, and the third finds no row 5, which leaves -1.
TEST(Document, TagWalksToTheNextRowThatIsNotEmpty) {
  LyricsDocument d = document("one\r\n\r\n\r\ntwo\r\nthree");
  d.select(0);
  struct Step {
    const char* tag;
    int selected_after;
  } steps[] = {{"[00:01]", 3}, {"[00:02]", 4}, {"[00:03]", -1}};
  for (const Step& s : steps) {
    EXPECT_TRUE(d.add_tag(s.tag));
    EXPECT_EQ(d.selected(), s.selected_after) << s.tag;
  }
  EXPECT_EQ(d.rows(), (Rows{"[00:01]one", "", "", "[00:02]two", "[00:03]three"}));
  // Tagging the last row deselects the list; the next tag does nothing.
  EXPECT_FALSE(d.add_tag("[00:04]"));
  EXPECT_EQ(d.rows()[4], "[00:03]three");
}

// Rows 1 and 2 are both empty, so the walk from row 0 finds nowhere to stop.
TEST(Document, TrailingEmptyRowsEndTheWalk) {
  LyricsDocument d = document("x\r\n\r\n");
  d.select(0);
  d.add_tag("[00:09]");
  EXPECT_FALSE(d.has_selection());
}

TEST(Document, InsertAndRemoveLines) {
  LyricsDocument d = document("a\r\nb");
  d.insert_line();  // no selection: at the top
  EXPECT_EQ(d.rows(), (Rows{"", "a", "b"}));
  EXPECT_EQ(d.selected(), 0);
  // Row 1 is "a", so the new row goes in at 2, ahead of "b", and takes the selection that
  // replace_selected then relies on.
  d.select(1);
  d.insert_line();
  EXPECT_EQ(d.rows(), (Rows{"", "a", "", "b"}));
  EXPECT_EQ(d.selected(), 2);
  EXPECT_TRUE(d.replace_selected("new"));
  EXPECT_EQ(d.rows(), (Rows{"", "a", "new", "b"}));
  EXPECT_TRUE(d.remove_current_line());
  EXPECT_EQ(d.rows(), (Rows{"", "a", "b"}));
  EXPECT_FALSE(d.has_selection());
  // Removal left nothing selected, so both commands must refuse, and "lost" must not turn up in
  // the rows checked below.
  EXPECT_FALSE(d.remove_current_line());
  EXPECT_FALSE(d.replace_selected("lost"));
  d.select(2);
  d.insert_line();  // after the last row
  EXPECT_EQ(d.rows(), (Rows{"", "a", "b", ""}));
  EXPECT_EQ(d.selected(), 3);
}

TEST(Document, ClearAllTagsKeepsTheSelection) {
  LyricsDocument d = document("[00:01][00:02]a\r\n[ti:x] [00:03]b\r\nc [00:04]");
  d.select(2);
  // Two tags go from the first row and one from the last, where the tag stands behind the text.
  // The row that starts with [ti:x] keeps its time tag and adds nothing to the count.
  EXPECT_EQ(d.clear_all_tags(), 3);
  EXPECT_EQ(d.rows(), (Rows{"a", "[ti:x] [00:03]b", "c "}));
  EXPECT_EQ(d.selected(), 2);
}

TEST(Document, DeleteFirstTagOfTheSelectedRow) {
  LyricsDocument d = document("[00:05][00:01]a\r\nb");
  // Loading selects nothing, so the command has no row to work on yet.
  EXPECT_FALSE(d.delete_first_tag());
  d.select(0);
  EXPECT_TRUE(d.delete_first_tag());
  EXPECT_EQ(d.rows()[0], "[00:01]a");
  EXPECT_EQ(d.selected(), 0);
}

TEST(Document, ErrorRowAndSaveOfTheRows) {
  LyricsDocument d;
  d.show_single_row(" Can't open lyrics file x (File does not exist?)");
  EXPECT_EQ(d.rows().size(), 1u);
  EXPECT_FALSE(d.has_selection());
  LyricsDocument tagged = document("a\r\n\r\nb");
  tagged.select(0);
  // 65 seconds is one minute and five seconds, hence the [01:05] expected in the file.
  tagged.add_tag(time_tag_text(65));
  const char* path = "cuemark_document_test.txt";
  ASSERT_TRUE(write_lyrics_file(path, tagged.rows(), rename_over));
  // Opened in binary mode so that the line ends are compared byte for byte. Rows are joined by CR
  // LF, with none after the last row.
  std::FILE* f = std::fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  char bytes[64] = {};
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  std::remove(path);
  EXPECT_EQ(std::string(bytes, n), "[01:05]a\r\n\r\nb");
}

}  // namespace
