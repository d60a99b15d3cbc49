// The display's readers of outside data on damaged and random input: the ID3 tag reader, the
// lyrics loader with its tag table, and the packed settings texts.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/lyrics_text.h"
#include "common/testing/lrc_fixtures.h"
#include "common/testing/lyrics_fakes.h"
#include "vislumen/display_settings.h"
#include "vislumen/lyrics_view.h"

namespace {


// The tag is the last 128 bytes, behind 300 filler bytes, 428 in all. Offsets 3, 33 and 93 are the
// ID3v1 places of title, artist and year; the fields not set here hold spaces.
std::string id3_fixture() {
  std::string tag(128, ' ');
  tag.replace(0, 3, "TAG");
  tag.replace(3, 5, "Title");
  tag.replace(33, 6, "Artist");
  // This zero lies inside the artist field (bytes 33 to 62), behind "Artist" and one space, so the
  // field mixes both kinds of padding.
  tag[40] = '\0';
  tag.replace(93, 4, "1999");
  return std::string(300, 'm') + tag;
}

// Input without a tag passes at once. The ASSERT macros return from this helper only, so the
// caller's loop goes on after a failure.
void check_id3(const std::string& bytes) {
  MemoryStream s(bytes);
  const std::optional<Id3v1Tag> t = read_id3v1(s.get());
  if (!t) return;
  // This check has to come first: with fewer than 128 bytes the subtraction below would wrap
  // round.
  ASSERT_GE(bytes.size(), 128u);
  ASSERT_EQ(bytes.compare(bytes.size() - 128, 3, "TAG"), 0);
  ASSERT_LE(t->title.size(), 30u);
  ASSERT_LE(t->artist.size(), 30u);
  ASSERT_LE(t->album.size(), 30u);
  ASSERT_LE(t->year.size(), 4u);
  ASSERT_LE(t->comment.size(), 30u);
  ASSERT_EQ(id3_rows(t, english_id3_labels()).size(), 6u);
}

using Loader = bool (*)(std::FILE*, LyricsContent&);

// `row_bytes`: the most bytes a row may hold (a UTF-16 unit becomes up to three UTF-8 bytes).
void check_lyrics(const std::string& bytes, Loader load = load_lyrics_content, size_t row_bytes = kDisplayLineLimit + 1) {
  MemoryStream s(bytes);
  LyricsContent c;
  // The result is not looked at, because a refused file must leave content that keeps the same
  // rules.
  load(s.get(), c);
  ASSERT_LE(c.tags.count(), kMaxTags);
  for (const std::string& row : c.rows) {
    ASSERT_FALSE(row.empty());
    ASSERT_EQ(row[0], ' ');
    ASSERT_LE(row.size(), row_bytes);
  }
  for (int i = 0; i < c.tags.count(); ++i) {
    ASSERT_GE(c.tags[i].second, 0);
    ASSERT_LT(c.tags[i].row, static_cast<int>(c.rows.size()));
    if (i > 0) {
      ASSERT_LE(c.tags[i - 1].second, c.tags[i].second);
    }
  }
  for (int second : {0, 5, 100, 5999}) {
    // With -1 as the selected row, no tagged row counts as selected already, so a due row comes
    // back as a select.
    const HighlightAction a = highlight_action(c.tags, c.rows, second, -1);
    if (a.kind == HighlightAction::select) {
      ASSERT_LT(a.row, static_cast<int>(c.rows.size()));
    }
  }
}

void check_settings_text(const std::string& text) {
  UserFont f;
  parse_font_units(text, f);
  ASSERT_LE(std::abs(f.height), kFontSizeLimit);
  ASSERT_LE(std::abs(f.width), kFontSizeLimit);
  ASSERT_LE(std::abs(f.weight), kFontWeightLimit);
  parse_font_style(text, f);
  ASSERT_GE(f.charset, 0);
  ASSERT_LE(f.charset, 255);
  ASSERT_EQ(format_font_style(f).size(), 8u);
  bool h, v;
  parse_centering(text, h, v);
  parse_colour(text);
  MemorySettings store;
  // The same text goes under each key, so one round feeds it to the number, font, colour and name
  // settings together.
  for (const char* key : {"Screen_x", "Client_width", "ResizeMethod", "UserFontUnits", "UserFontStyle", "CenterWindow",
                          "UserBgColor", "UserFontFace", "ExtFname"})
    store.set_string(kDisplaySection, key, text.c_str());
  DisplaySettings s;
  load_display_settings(store, 1024, 768, s);
  ASSERT_GE(s.screen_x, 0);
  // At least 50 of the 1024 pixels stay to the right of screen_x. The width is bounded by what is
  // left: at screen_x 900 it may be 124 at most.
  ASSERT_LE(s.screen_x, 974);
  ASSERT_LE(s.client_width, 1024 - s.screen_x);
  ASSERT_GE(s.resize_method, 0);
  ASSERT_LE(s.resize_method, 2);
  ASSERT_LE(s.font.face.size(), kUserFontFaceMax);
  ASSERT_LE(s.ext_fname.size(), kExtFnameMax);
}

// The length is 0 to max - 1, so max must not be 0. The alphabet's terminating zero is left out of
// the draw.
std::string random_text(std::mt19937& rng, size_t max) {
  static const char kAlphabet[] = "0123456789ABCDEFabcdefxz,+- \t\x80\xff";
  std::string t(rng() % max, ' ');
  for (char& c : t) c = kAlphabet[rng() % (sizeof kAlphabet - 1)];
  return t;
}

TEST(LumenRobustness, Id3EveryTruncatedPrefixAndByteFlips) {
  const std::string f = id3_fixture();
  // Only the full 428 bytes have "TAG" 128 bytes before the end; in a shorter prefix that place
  // holds an 'm' or does not exist.
  for (size_t len = 0; len <= f.size(); ++len) check_id3(f.substr(0, len));
  std::mt19937 rng(11);
  for (int round = 0; round < 500; ++round) {
    std::string d = f;
    for (int i = 0; i < 4; ++i) d[rng() % d.size()] = static_cast<char>(rng());
    check_id3(d);
  }
}

TEST(LumenRobustness, LyricsLoaderOnDamagedFiles) {
  std::string f;
  for (int i = 0; i < 400; ++i) f += "[0" + std::to_string(i % 10) + ":" + std::to_string(10 + i % 50) + "]line\r\n";
  std::mt19937 rng(12);
  for (int round = 0; round < 300; ++round) {
    std::string d = f.substr(0, rng() % f.size());
    // The prefix may be empty, and the test for that keeps the modulus from being taken by 0.
    for (int i = 0; i < 10 && !d.empty(); ++i) d[rng() % d.size()] = "[]:\r\n-0 x"[rng() % 9];
    check_lyrics(d);
  }
  std::string random_bytes(5000, '\0');
  for (char& c : random_bytes) c = static_cast<char>(rng());
  check_lyrics(random_bytes);
}

// Today's LRC files: every truncated prefix of each fixture and damaged copies of them.
TEST(LumenRobustness, LrcLoaderOnDamagedFiles) {
  const size_t row_bytes = 3 * kDisplayLineLimit + 4;
  std::mt19937 rng(14);
  for (const std::string& f : {lrcfixture::utf8_bom(), lrcfixture::utf16le(), lrcfixture::lf_lines(),
                               lrcfixture::trailing_spaces()}) {
    // Cuts at each byte also split UTF-8 sequences and UTF-16 units.
    for (size_t len = 0; len <= f.size(); ++len) check_lyrics(f.substr(0, len), load_lrc_content, row_bytes);
    for (int round = 0; round < 300; ++round) {
      std::string d = f;
      // The 13 choices include the written zero byte but not the literal's own terminator.
      for (int i = 0; i < 6; ++i) d[rng() % d.size()] = "[]<>:.\r\n-0x\xFF\0"[rng() % 13];
      check_lyrics(d, load_lrc_content, row_bytes);
    }
  }
  std::string random_bytes(5000, '\0');
  for (char& c : random_bytes) c = static_cast<char>(rng());
  check_lyrics(random_bytes, load_lrc_content, row_bytes);
  // The UTF-16 LE byte order mark in front makes the same random bytes count as 16-bit units.
  check_lyrics("\xFF\xFE" + random_bytes, load_lrc_content, row_bytes);
}

TEST(LumenRobustness, SettingsTextsOfEveryShape) {
  std::mt19937 rng(13);
  for (int round = 0; round < 2000; ++round) check_settings_text(random_text(rng, 40));
  const std::string units = "0012,FFFFFFF0,00000000,00000190";
  // The cuts fall inside each field and right behind each comma, so fields come half written or
  // missing.
  for (size_t len = 0; len <= units.size(); ++len) check_settings_text(units.substr(0, len));
}

}  // namespace
