// The lyrics line reader, the tag cutter and the playlist reader on every truncated prefix of
// real-looking files and on randomly damaged ones: no crash, no over-read, bounded output, and no
// byte lost other than line ends and trailing spaces.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/lyrics_lookup.h"
#include "common/lyrics_text.h"
#include "common/testing/lyrics_fakes.h"

namespace {


std::vector<std::string> fixtures() {
  std::string long_line(700, 'x');
  return {
      "[00:05]First line\r\n[00:10][01:10]Second  \r\n\r\n[ti:Song] [00:20]x\r\n" + long_line + "\r\nend",
      "#EXTM3U\r\n#EXTINF:123,Artist - One\r\nC:\\a\\one.mp3\r\n#EXTINF:99,Two\r\nC:\\a\\two.mp3\r\n",
      "a\nb\rc\n\r[1x:30]\xa7\x41\r\n",
  };
}

// Bytes that survive reading: everything except line ends and spaces (trailing ones may go).
size_t kept_bytes(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (c != '\r' && c != '\n' && c != ' ');
  return n;
}

void check_reader(const std::string& bytes) {
  for (size_t limit : {size_t{5}, kDisplayLineLimit, kEditorLineLimit}) {
    MemoryStream s(bytes);
    const std::vector<std::string> lines = read_lyrics_lines(s.get(), limit);
    ASSERT_GE(lines.size(), 1u);
    ASSERT_LE(lines.size(), bytes.size() + 1);
    size_t kept = 0;
    for (std::string line : lines) {
      ASSERT_LE(line.size(), limit);
      ASSERT_TRUE(line.empty() || line.back() != ' ');
      kept += kept_bytes(line);
      const size_t before = line.size();
      const std::vector<int> times = take_time_tags(line);
      ASSERT_LE(times.size() * kTimeTagBytes, before - line.size());
      ASSERT_EQ((before - line.size()) % kTimeTagBytes, 0u);
      for (int t : times) ASSERT_GE(t, 0);
    }
    ASSERT_EQ(kept, kept_bytes(bytes));
  }
}

void check_playlist(const std::string& bytes) {
  for (int entry : {0, 1, 3, 100}) {
    MemoryStream s(bytes);
    const std::optional<std::string> song = read_playlist_entry(s.get(), entry, 40);
    if (song) {
      ASSERT_LE(song->size(), 40u);
      ASSERT_TRUE(song->empty() || (*song)[0] != '#');
      ASSERT_EQ(song->find('\n'), std::string::npos);
      ASSERT_NE(bytes.find(*song), std::string::npos);
    }
  }
}

TEST(LyricsRobustness, EveryTruncatedPrefix) {
  for (const std::string& f : fixtures()) {
    for (size_t len = 0; len <= f.size(); ++len) {
      SCOPED_TRACE(len);
      check_reader(f.substr(0, len));
      check_playlist(f.substr(0, len));
    }
  }
}

TEST(LyricsRobustness, SeededByteFlips) {
  std::mt19937 rng(20261214);
  for (const std::string& f : fixtures()) {
    for (int round = 0; round < 300; ++round) {
      std::string damaged = f;
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < flips; ++i) {
        const size_t at = rng() % damaged.size();
        // Favour the bytes the readers look at.
        static const char kSpecial[] = {'[', ']', ':', '\r', '\n', '#', ' ', '-', '.', '\\', '\0'};
        damaged[at] = rng() % 2 ? kSpecial[rng() % sizeof kSpecial] : static_cast<char>(rng());
      }
      SCOPED_TRACE(round);
      check_reader(damaged);
      check_playlist(damaged);
    }
  }
}

TEST(LyricsRobustness, RandomBytes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(rng() % 3000, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    check_reader(bytes);
    check_playlist(bytes);
  }
}

}  // namespace
