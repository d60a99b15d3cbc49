/*
 * Table tests for ASCII case folding and blank trimming, and a temporary file test for measuring a
 * stream without moving it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/ascii_case.h"
#include "common/stream_size.h"
#include "common/trim_blanks.h"

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  // The Latin-1 row splits its literals because the hex escape would otherwise swallow the
  // following b as one more digit.
  struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"dsp_", "DSP_", true},
      {"Classic Analyzer", "cLASSIC aNALYZER", true},
      {"", "", true},
      {"a", "ab", false},
      {"@[", "`{", false},              // the bytes beside 'A'..'Z' are no letters
      {"\xC4" "b", "\xE4" "B", false},  // Latin-1 letters stay as they are
  };
  for (const auto& c : cases) EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(StreamSize, TellsTheLengthAndKeepsThePosition) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(stream_size(f), 0);
  const std::string bytes(1000, 'x');
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  // A position in the middle tells a restored stream from one left at the start or at the end.
  ASSERT_EQ(std::fseek(f, 123, SEEK_SET), 0);
  EXPECT_EQ(stream_size(f), 1000);
  EXPECT_EQ(std::ftell(f), 123);
  std::fclose(f);
}

// Blanks inside the text stay, and a line end at the edge shields the spaces behind it.
TEST(TrimBlanks, DropsSpacesAndTabsAtBothEndsOnly) {
  struct {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {" \t Winamp v1.x\t ", "Winamp v1.x"}, {"a  b", "a  b"}, {" \t ", ""}, {"", ""},
      {"\r\n x \n", "\r\n x \n"},  // line ends are no blanks
  };
  for (const auto& c : cases) EXPECT_EQ(trim_blanks(c.text), c.trimmed) << '"' << c.text << '"';
}
