// The editor's document commands: the walking selection of the tag command, line insertion and
// removal, tag clearing, and the save of the rows.
#include "cuemark/lyrics_document.h"

#include <gtest/gtest.h>

#include <random>

#include "common/lrc_tags.h"
#include "common/lyrics_text.h"
#include "common/testing/lrc_fixtures.h"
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

// ---- files of today's tools ---------------------------------------------------------------------

namespace {

LyricsDocument document(const std::string& bytes, TagForm form) {
  MemoryStream s(bytes);
  LyricsDocument d;
  EXPECT_TRUE(d.load(s.get(), form));
  return d;
}

std::vector<std::string> every_fixture() {
  return {lrcfixture::utf8_bom(), lrcfixture::utf16le(), lrcfixture::lf_lines(), lrcfixture::trailing_spaces(),
          "a\r\n\r\nb", "x\r\n", "", std::string(2500, 'z') + "\r\nshort"};
}

// A load and a save without an edit give the file back byte for byte, whichever tags are read.
TEST(DocumentBytes, AnUneditedSaveChangesNothing) {
  for (TagForm form : {TagForm::classic, TagForm::lrc}) {
    for (const std::string& file : every_fixture()) {
      LyricsDocument d = document(file, form);
      EXPECT_EQ(d.file_bytes(), file);
      // Every row looked at in the line editor and left as it was stays as read.
      for (size_t row = 0; row < d.rows().size(); ++row) {
        d.select(static_cast<int>(row));
        d.replace_selected(d.selected_text());
      }
      EXPECT_EQ(d.file_bytes(), file);
    }
  }
}

// The rows are the file's text: UTF-8 for a Unicode file (its mark gone), bytes for the others.
TEST(DocumentBytes, RowsOfEachEncoding) {
  const std::string first_lyric = lrcfixture::utf8_bytes(u8"[00:01.50]開頭 \U0001F3B5");
  for (const std::string& file : {lrcfixture::utf8_bom(), lrcfixture::utf16le()}) {
    const LyricsDocument d = document(file, TagForm::lrc);
    EXPECT_TRUE(d.unicode());
    EXPECT_TRUE(d.saveable());
    ASSERT_EQ(d.rows().size(), 11u);
    EXPECT_EQ(d.rows()[0], lrcfixture::utf8_bytes(u8"[ti:月亮代表我的心]"));
    EXPECT_EQ(d.rows()[6], first_lyric);
  }
  // Without the LRC reading a UTF-8 file is bytes (its mark included), as every other file.
  const LyricsDocument bytes = document(lrcfixture::utf8_bom(), TagForm::classic);
  EXPECT_FALSE(bytes.unicode());
  EXPECT_EQ(bytes.rows()[0].substr(0, 4), "\xEF\xBB\xBF[");
  EXPECT_EQ(document(lrcfixture::trailing_spaces(), TagForm::lrc).rows()[0], "[00:01.00]one   ");
}

// A tag added to a row is written in the file's encoding, with the row's own line end; every other
// byte stays.
TEST(DocumentBytes, AddingATagInEachEncoding) {
  using lrcfixture::utf16_bytes;
  using lrcfixture::utf8_bytes;
  struct Case {
    const char* what;
    std::string file;
    int row;
    std::string saved;
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF[ti:x]\r\n" + utf8_bytes(u8"你好  \r\nb"), 1,
       "\xEF\xBB\xBF[ti:x]\r\n" + utf8_bytes(u8"[01:02.34]你好  \r\nb")},
      {"UTF-8 without mark", utf8_bytes(u8"a\n你\n"), 1, utf8_bytes(u8"a\n[01:02.34]你\n")},
      {"UTF-16 LE", utf16_bytes(u"a\r\n你\r\nb"), 1, utf16_bytes(u"a\r\n[01:02.34]你\r\nb")},
      {"UTF-16 BE", utf16_bytes(u"a\n你", true), 1, utf16_bytes(u"a\n[01:02.34]你", true)},
      {"ANSI with LF lines", "a\n\xA7\x41 \nb", 1, "a\n[01:02.34]\xA7\x41 \nb"},
      {"a lone CR", "a\rb\r\nc", 0, "[01:02.34]a\rb\r\nc"},
  };
  for (const Case& c : cases) {
    LyricsDocument d = document(c.file, TagForm::lrc);
    d.select(c.row);
    ASSERT_TRUE(d.add_tag(lrc_tag_text(62345))) << c.what;
    EXPECT_EQ(d.file_bytes(), c.saved) << c.what;
  }
}

// Rows the user adds take the file's first line end; a row added after the last one is joined to
// it by that line end, and nothing follows the last row.
TEST(DocumentBytes, NewRowsTakeTheFilesLineEnd) {
  LyricsDocument lf = document("a\nb", TagForm::lrc);
  lf.select(1);
  lf.insert_line();
  lf.replace_selected("c");
  EXPECT_EQ(lf.file_bytes(), "a\nb\nc");
  lf.select(0);
  lf.remove_current_line();
  EXPECT_EQ(lf.file_bytes(), "b\nc");
  LyricsDocument utf16 = document(lrcfixture::utf16_bytes(u"x"), TagForm::lrc);
  utf16.insert_line();
  EXPECT_EQ(utf16.file_bytes(), lrcfixture::utf16_bytes(u"\r\nx"));
  // A line of any length is one row, so a tag in front of it keeps it one line.
  LyricsDocument long_line = document(std::string(1022, 'z') + "\r\nb", TagForm::classic);
  ASSERT_EQ(long_line.rows().size(), 2u);
  long_line.select(0);
  long_line.add_tag(time_tag_text(1));
  EXPECT_EQ(long_line.file_bytes(), "[00:01]" + std::string(1022, 'z') + "\r\nb");
}

TEST(DocumentBytes, LrcTagsAreTheEditorsTagsWithTheSetting) {
  LyricsDocument d = document("[00:01.00][00:02]a <00:01.50>b\r\n[00:03.25]c", TagForm::lrc);
  d.select(0);
  EXPECT_TRUE(d.delete_first_tag());
  EXPECT_EQ(d.rows()[0], "[00:02]a <00:01.50>b");
  EXPECT_EQ(d.clear_all_tags(), 2);
  EXPECT_EQ(d.file_bytes(), "a <00:01.50>b\r\nc");
}

// Without the LRC reading a UTF-16 file is shown but cannot be saved: its line ends would not be
// found again once written back as bytes.
TEST(DocumentBytes, Utf16WithoutTheSettingIsReadOnly) {
  const LyricsDocument d = document(lrcfixture::utf16le(), TagForm::classic);
  EXPECT_FALSE(d.saveable());
  ASSERT_EQ(d.rows().size(), 11u);
  EXPECT_EQ(d.rows()[1], lrcfixture::utf8_bytes(u8"[ar:鄧麗君]"));
  EXPECT_TRUE(document(lrcfixture::utf8_bom(), TagForm::classic).saveable());
}

// Random edits on every fixture: what is saved reads back as the rows the editor holds.
TEST(DocumentBytes, WhatIsSavedReadsBackAsShown) {
  std::mt19937 random(11);
  for (TagForm form : {TagForm::classic, TagForm::lrc}) {
    for (const std::string& file : every_fixture()) {
      LyricsDocument d = document(file, form);
      if (!d.saveable()) continue;
      for (int step = 0; step < 60; ++step) {
        d.select(static_cast<int>(random() % (d.rows().size() + 1)));
        switch (random() % 6) {
          case 0: d.add_tag(form == TagForm::lrc ? lrc_tag_text(random() % 600000) : time_tag_text(random() % 600)); break;
          case 1: d.delete_first_tag(); break;
          case 2: d.insert_line(); break;
          case 3: d.remove_current_line(); break;
          case 4: d.replace_selected(lrcfixture::utf8_bytes(u8"é x ")); break;
          default: d.clear_all_tags(); break;
        }
        if (d.rows().empty()) break;
        const std::string saved = d.file_bytes();
        const LyricsDocument back = document(saved, form);
        ASSERT_EQ(back.rows(), d.rows()) << step;
        ASSERT_EQ(back.file_bytes(), saved);
      }
    }
  }
}

}  // namespace
