// Lyrics lines and time tags: the line reader (CR LF, lone CR or LF, the length cut), tag
// recognition, adding and removing tags, and the writer.
#include "common/lyrics_text.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/testing/lyrics_fakes.h"

namespace {

using Lines = std::vector<std::string>;

// Feeds the bytes to the reader through an in-memory stream, so a case can hold line ends and zero
// bytes that never touch a disk file.
Lines read_lines(const std::string& bytes, size_t limit) {
  MemoryStream s(bytes);
  return read_lyrics_lines(s.get(), limit);
}

TEST(LyricsLines, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    const char* name;
    // A std::string rather than a C string, because the zero byte row has to carry its length of
    // 3; a plain literal would end at the zero.
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"crlf", "a\r\n\r\nb", {"a", "", "b"}},
      {"final crlf gives a final empty line", "a\r\nb\r\n", {"a", "b", ""}},
      {"no terminator", "[00:01]one", {"[00:01]one"}},
      {"empty file", "", {""}},
      // A lone LF or CR ends the line and keeps the next byte (the "[" of a tag survives).
      {"lf line ends", "[00:01]a\n[00:02]b\n", {"[00:01]a", "[00:02]b", ""}},
      {"cr line ends", "[00:01]a\r[00:02]b", {"[00:01]a", "[00:02]b"}},
      {"lf cr is two line ends", "a\n\rb", {"a", "", "b"}},
      {"cr cr lf", "a\r\r\nb", {"a", "", "b"}},
      {"trailing spaces go, tabs stay", "a  \r\n \t \r\n   ", {"a", " \t", ""}},
      {"big5 bytes pass", "\xa7\x41\xa6\x6e\r\n", {"\xa7\x41\xa6\x6e", ""}},
      {"zero bytes are text", std::string("a\0b", 3), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_lines(c.bytes, kEditorLineLimit), c.lines) << c.name;
}

// Text past the limit starts a new line and nothing is dropped. With 600 letters and a cut at 509
// the display reader gives 509 and 91 bytes, while the larger editor limit keeps them whole.
TEST(LyricsLines, LongLineContinuesWithTheByteAtTheCut) {
  std::string line;
  // The cycling letters make a byte lost or doubled at the cut visible: index 508 is 'o' and index
  // 509 is 'p'.
  for (int i = 0; i < 600; ++i) line.push_back(static_cast<char>('a' + i % 26));
  EXPECT_EQ(read_lines(line + "\r\nz", kEditorLineLimit), (Lines{line, "z"}));
  EXPECT_EQ(read_lines(line + "\r\nz", kDisplayLineLimit), (Lines{line.substr(0, 509), line.substr(509), "z"}));
  // Exactly the limit, then the line end: one line.
  EXPECT_EQ(read_lines(line.substr(0, 509) + "\r\nz", kDisplayLineLimit), (Lines{line.substr(0, 509), "z"}));
  // Two cuts in one long line.
  EXPECT_EQ(read_lines("abcdefg", 3), (Lines{"abc", "def", "g"}));
}

// A tag is seven bytes with digits read leniently: "[1x:30]" is 1 * 60 + 30 = 90 and "[+1:-5]" is
// 60 - 5 = 55. A negative time is cut from the text but not reported. The first '[' that opens no
// tag ends the scan, so "[03:00]" after "[ti]" stays.
TEST(TimeTags, TakeFromTheExampleLines) {
  struct Case {
    const char* line;
    std::vector<int> times;
    const char* text;
  } cases[] = {
      {"[00:12][01:30]Hello", {12, 90}, "Hello"},
      {"Hello [00:12] World", {12}, "Hello  World"},
      {"[ti:Song] [00:05]x", {}, "[ti:Song] [00:05]x"},
      {"[1x:30]a", {90}, "a"},
      {"[-1:00]a", {}, "a"},
      {"[00:12.34]x", {}, "[00:12.34]x"},
      {"[ar:Artist]", {}, "[ar:Artist]"},
      {"[03:07]", {187}, ""},
      {"[00:75]late", {75}, "late"},  // seconds of 60 or more stay as they are
      {"[ 1: 5]x", {65}, "x"},
      {"[+1:-5]x", {55}, "x"},
      {"[ab:cd]x", {0}, "x"},
      {"[00:01", {}, "[00:01"},
      {"[[00:01]", {}, "[[00:01]"},
      {"a[01:00]b[02:00]c[ti]d[03:00]", {60, 120}, "abc[ti]d[03:00]"},
      {"[100:00]x", {}, "[100:00]x"},
  };
  for (const Case& c : cases) {
    // A fresh copy, because the call both returns the times and edits the line in place.
    std::string line = c.line;
    EXPECT_EQ(take_time_tags(line), c.times) << c.line;
    EXPECT_EQ(line, c.text) << c.line;
  }
}

// The count is of tags cut, not of usable times: "[-1:00]" counts here although take_time_tags
// reports no time for it.
TEST(TimeTags, RemoveFirstOrAll) {
  struct Case {
    const char* line;
    TagRemoval which;
    int removed;
    const char* text;
  } cases[] = {
      {"[00:12][01:30]Hello", TagRemoval::first, 1, "[01:30]Hello"},
      {"[00:12][01:30]Hello", TagRemoval::all, 2, "Hello"},
      {"[-1:00][00:03]x", TagRemoval::all, 2, "x"},
      {"[ti:Song] [00:05]x", TagRemoval::all, 0, "[ti:Song] [00:05]x"},
      {"plain", TagRemoval::first, 0, "plain"},
      {"", TagRemoval::all, 0, ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(remove_time_tags(line, c.which), c.removed) << c.line;
    EXPECT_EQ(line, c.text) << c.line;
  }
}

// Milliseconds are cut down to whole seconds, not rounded: 187999 gives 187 s, which is [03:07].
// The new tag goes before those already there. From 100 minutes on the tag is eight bytes long.
TEST(TimeTags, AddPrependsMinutesAndSeconds) {
  struct Case {
    long position_ms;
    const char* before;
    const char* after;
  } cases[] = {
      {0, "a", "[00:00]a"},
      {187999, "[00:05]a", "[03:07][00:05]a"},
      {(62 * 60 + 3) * 1000L + 500, "", "[62:03]"},
      {100 * 60000L, "x", "[100:00]x"},
  };
  for (const Case& c : cases) {
    std::string line = c.before;
    add_time_tag(line, c.position_ms);
    EXPECT_EQ(line, c.after) << c.position_ms;
  }
  // What the editor writes, the display reads back.
  std::string line = "Hello";
  // 3723000 ms becomes "[62:03]" and comes back as 3723 seconds.
  add_time_tag(line, 62 * 60000L + 3000);
  EXPECT_EQ(take_time_tags(line), std::vector<int>{62 * 60 + 3});
}

// CR LF goes between lines and not after the last, so a file ending in a line end needs a final
// empty line in the list.
TEST(LyricsFile, WriterJoinsWithCrLfAndRoundTrips) {
  const char* path = "lyrics_text_test_out.txt";
  struct Case {
    Lines lines;
    std::string bytes;
  } cases[] = {
      {{"a", "", "b"}, "a\r\n\r\nb"},
      {{"[00:01]x", "y", ""}, "[00:01]x\r\ny\r\n"},
      {{""}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_lyrics_file(path, c.lines, rename_over));
    // Binary mode, so that the CR LF pairs are compared as they were written.
    std::FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    std::string bytes;
    for (int ch; (ch = std::getc(f)) != EOF;) bytes.push_back(static_cast<char>(ch));
    std::fclose(f);
    EXPECT_EQ(bytes, c.bytes);
    // An empty list and a list of one empty line both write zero bytes, which read back as one
    // empty line, so the empty list cannot round trip.
    if (!c.lines.empty()) {
      EXPECT_EQ(read_lines(bytes, kEditorLineLimit), c.lines);
    }
  }
  std::remove(path);
  EXPECT_FALSE(write_lyrics_file("no_such_folder_for_lyrics/x.txt", {"a"}, rename_over));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string file_bytes(const char* path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path, "rb")) {
    for (int ch; (ch = std::getc(f)) != EOF;) bytes.push_back(static_cast<char>(ch));
    std::fclose(f);
  }
  return bytes;
}

// A disk that fills up during the save (here: a file size limit of 4 KB on this process) leaves
// the file as it was, reports the failure, and leaves no temporary file behind.
TEST(LyricsFile, AFailedSaveKeepsTheOldFile) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "lyrics_text_failed_save";
  // Leftovers of an earlier run would upset the file count at the end.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "song.txt").string();
  ASSERT_TRUE(write_lyrics_file(path, {"old", "lyrics"}, rename_over));
  // 2000 lines of 100 bytes with 1999 line ends make 203998 bytes, far over the 4096 allowed
  // below.
  const Lines big(2000, std::string(100, 'x'));

  struct rlimit was {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  // By default this signal ends the process when a write passes the limit. Ignored, the write
  // fails with an error instead, so this has to come before the limit is lowered.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  // Only the soft limit drops; the hard limit stays, which lets the process raise the soft one
  // again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = write_lyrics_file(path, big, rename_over);
  // Restored before the checks, so that the limit covers nothing but the save.
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(file_bytes(path.c_str()), "old\r\nlyrics");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
  // The one file is song.txt itself; a temporary file left behind would make it two.
  EXPECT_EQ(files, 1);

  // A save that succeeds replaces the file whole.
  ASSERT_TRUE(write_lyrics_file(path, {"new"}, rename_over));
  EXPECT_EQ(file_bytes(path.c_str()), "new");
  std::filesystem::remove_all(dir);
}

TEST(LyricsFile, WriterReportsAFullDevice) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // Without a buffer the write reaches the device at once and its error shows inside the call, not
  // first at fclose.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_FALSE(write_lyrics_lines(full, {"a", "b"}));
  std::fclose(full);
}

}  // namespace
