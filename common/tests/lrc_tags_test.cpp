// Today's LRC tags: every tag form against a table of lines with their times and remaining text,
// header lines and their offset, word tags, and the tag the editor writes.
#include "common/lrc_tags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds literal lines to the LRC tag functions and compares both what they return and what they
// leave behind. The take and remove functions edit the string they are given, so the table loops
// copy each literal into a local string, make the call and only then look at the text. A line
// without a valid tag must come back unchanged and with no times. The last test joins two
// directions: the tag the editor writes must be readable by the parser.
TEST(LrcTags, TimesAndTextOfALine) {
  struct Case {
    const char* line;
    std::vector<int> ms;
    const char* text;
  } cases[] = {
      {"[1:05]a", {65000}, "a"},                                   // [m:ss]
      {"[01:05]a", {65000}, "a"},                                  // [mm:ss]
      {"[01:05.3]a", {65300}, "a"},                                // tenths
      {"[01:05.34]a", {65340}, "a"},                               // centiseconds
      {"[01:05.345]a", {65345}, "a"},                              // milliseconds
      {"[01:05:34]a", {65340}, "a"},                               // [mm:ss:xx]
      {"[123:00.00]long", {7380000}, "long"},                      // any number of minute digits
      {"[0001:02.00]x", {62000}, "x"},
      {"[00:12.34][01:30.00]Hello", {12340, 90000}, "Hello"},      // several tags
      {"Hello [00:12.50] World", {12500}, "Hello  World"},         // inside the text, as the old tags
      {"[00:01.00]a[00:02.00]b", {1000, 2000}, "ab"},
      {"[00:05]", {5000}, ""},                                     // an empty timed line
      {"[ti:Song] [00:05.00]x", {}, "[ti:Song] [00:05.00]x"},      // the first bracket is no tag
      {"[00:5.00]x", {}, "[00:5.00]x"},                            // seconds need two digits
      {"[00:05.]x", {}, "[00:05.]x"},
      {"[00:05.1234]x", {}, "[00:05.1234]x"},
      {"[00:05:3]x", {}, "[00:05:3]x"},                            // [mm:ss:xx] takes two digits
      {"[:05.00]x", {}, "[:05.00]x"},
      {"[-1:00]x", {}, "[-1:00]x"},
      {"[00:05.00x", {}, "[00:05.00x"},
      {"[35001:00.00]x", {}, "[35001:00.00]x"},                    // beyond 32-bit milliseconds
      {"[35000:00.00]x", {2100000000}, "x"},
      {"[99999999999999999999:00]x", {}, "[99999999999999999999:00]x"},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    // For "[01:05.345]a" the result is 1 * 60000 + 5 * 1000 + 345 = 65345. Two digits count as
    // hundredths, so .34 adds 340.
    EXPECT_EQ(take_lrc_tags(line), c.ms) << c.line;
    EXPECT_EQ(line, c.text) << c.line;
  }
}

TEST(LrcTags, RemovingTheFirstOrAllTags) {
  std::string line = "[00:01.00][00:02.00]a <00:01.50>b";
  EXPECT_EQ(remove_tags(line, TagForm::lrc, TagRemoval::first), 1);
  EXPECT_EQ(line, "[00:02.00]a <00:01.50>b");
  // The string carries on from the call above, so one of its two LRC tags is left: the result
  // counts the tags this call removed.
  EXPECT_EQ(remove_tags(line, TagForm::lrc, TagRemoval::all), 1);
  EXPECT_EQ(line, "a <00:01.50>b");  // word tags are text to the editor
  std::string classic = "[00:01][00:02.00]a";
  // The classic form is [mm:ss] alone, so [00:02.00] stays although all tags are asked for.
  EXPECT_EQ(remove_tags(classic, TagForm::classic, TagRemoval::all), 1);
  EXPECT_EQ(classic, "[00:02.00]a");
}

TEST(LrcTags, WordTagsAreCutOut) {
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {"<00:17.80>I <00:18.40>love <00:19.00>you", "I love you"},
      {"a <b> c <1:2> <00:01>", "a <b> c <1:2> "},
      {"<<00:01.00>x>", "<x>"},
      {"<00:01.00", "<00:01.00"},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    // In "<<00:01.00>x>" the cut starts at the second bracket and leaves the outer pair around x.
    // Spaces beside a tag stay.
    remove_word_tags(line);
    EXPECT_EQ(line, c.text) << c.line;
  }
}

TEST(LrcTags, HeaderLinesAndTheOffset) {
  struct Case {
    const char* line;
    bool header;
    std::optional<int> offset;
  } cases[] = {
      {"[ti:Song]", true, {}},     {"[ar:]", true, {}},          {"[al:Album]", true, {}},
      {"[au:Writer]", true, {}},   {"[by:Maker]", true, {}},     {"[re:Editor 1.0]", true, {}},
      {"[ve:1.0]", true, {}},      {"[length: 03:45]", true, {}}, {"  [x:y]  ", true, {}},
      {"[offset:+250]", true, 250}, {"[offset:-1200]", true, -1200}, {"[OFFSET: 300 ]", true, 300},
      {"[offset:abc]", true, {}},  {"[ti:Song] text", false, {}}, {"[:x]", false, {}},
      {"[t1:x]", false, {}},       {"text", false, {}},          {"[ti:x", false, {}},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that one row's offset cannot pass for the next one's. Unset
    // differs from 0: "[offset:abc]" is a header but must leave this empty.
    std::optional<int> offset;
    EXPECT_EQ(is_lrc_header(c.line, &offset), c.header) << c.line;
    EXPECT_EQ(offset, c.offset) << c.line;
  }
}

TEST(LrcTags, TheEditorWritesCentiseconds) {
  struct Case {
    long ms;
    const char* tag;
  } cases[] = {{0, "[00:00.00]"}, {5259, "[00:05.25]"}, {65340, "[01:05.34]"}, {3723999, "[62:03.99]"},
               {6000000, "[100:00.00]"}, {-5, "[00:00.00]"}};
  for (const Case& c : cases) {
    // Leftover milliseconds are dropped, not rounded: 5259 gives 05.25. Minutes run on past 59, so
    // 3723999 gives 62:03.99, and a negative time is written as zero.
    EXPECT_EQ(lrc_tag_text(c.ms), c.tag);
    std::string line = c.tag;
    if (c.ms >= 0) {
      // Reading back gives the time cut to ten milliseconds: 5259 / 10 * 10 = 5250.
      EXPECT_EQ(take_lrc_tags(line), std::vector<int>{static_cast<int>(c.ms / 10 * 10)}) << c.tag;
    }
  }
}

}  // namespace
