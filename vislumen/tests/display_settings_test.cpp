// The display's settings section: defaults, limits, the packed font keys and their round trip.
#include "vislumen/display_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// With the 50 pixel margin, this size makes 974 and 718 the largest accepted window positions.
constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

DisplaySettings load(MemorySettings& store) {
  DisplaySettings s;
  load_display_settings(store, kScreenW, kScreenH, s);
  return s;
}

// The marker tells a key that was not written from one stored as empty text. It is static because
// a reference to it is returned.
const std::string& raw(const MemorySettings& store, const char* key) {
  static const std::string missing = "<missing>";
  const std::string* text = store.raw(kDisplaySection, key);
  return text ? *text : missing;
}

TEST(DisplaySettings, FirstStartDefaults) {
  MemorySettings store;
  const DisplaySettings s = load(store);
  EXPECT_EQ(s.screen_x, 50);
  EXPECT_EQ(s.screen_y, 50);
  EXPECT_EQ(s.client_width, 380);
  EXPECT_EQ(s.client_height, 380);
  // The absent key gives light green, although a fresh DisplaySettings holds no background; the
  // text colour has no such default.
  EXPECT_EQ(s.background, kDefaultBackground);
  EXPECT_FALSE(s.text_colour);
  EXPECT_TRUE(s.center_horizontally && s.center_vertically && s.center_highlight && s.auto_resize);
  EXPECT_EQ(s.resize_method, 0);
  EXPECT_EQ(s.last_path_no, 1);
  EXPECT_FALSE(s.display_file_path);
  EXPECT_FALSE(s.lrc_tags);  // today's LRC files only when asked for
  EXPECT_EQ(effective_extension(s.ext_fname), "TXT");
  EXPECT_TRUE(s.font.face.empty());
}

// A negative position becomes 0, but one past the limit goes back to the value held before
// loading: 975 gives 50, not 974. Sizes are cut to the room left of the accepted position, so
// Screen_y 700 leaves 768 - 700 = 68 for the height.
TEST(DisplaySettings, PositionsAndSizesArePulledOntoTheScreen) {
  struct Case {
    const char* key;
    const char* value;
    int x, y, w, h;
  } cases[] = {
      {"Screen_x", "5000", 50, 50, 380, 380},
      {"Screen_x", "-5", 0, 50, 380, 380},
      {"Screen_x", "974", 974, 50, 50, 380},  // the client width is cut to what is left
      {"Screen_x", "975", 50, 50, 380, 380},
      {"Screen_y", "719", 50, 50, 380, 380},
      {"Screen_y", "700", 50, 700, 380, 68},
      {"Client_width", "2000", 50, 50, 974, 380},
      {"Client_height", "200", 50, 50, 380, 200},
      {"Screen_x", "", 50, 50, 380, 380},  // empty: the current value stays
  };
  for (const Case& c : cases) {
    MemorySettings store;
    store.set_string(kDisplaySection, c.key, c.value);
    const DisplaySettings s = load(store);
    EXPECT_EQ(s.screen_x, c.x) << c.key << "=" << c.value;
    EXPECT_EQ(s.screen_y, c.y) << c.key << "=" << c.value;
    EXPECT_EQ(s.client_width, c.w) << c.key << "=" << c.value;
    EXPECT_EQ(s.client_height, c.h) << c.key << "=" << c.value;
  }
}

// The smallest size written is 11. A width of 10 leaves the key absent, so a load from this store
// would use the default width.
TEST(DisplaySettings, SmallClientSizesAreNotWritten) {
  MemorySettings store;
  DisplaySettings s;
  s.client_width = 10;
  s.client_height = 11;
  save_display_settings(store, s);
  EXPECT_EQ(raw(store, "Client_width"), "<missing>");
  EXPECT_EQ(raw(store, "Client_height"), "11");
}

// Only 0 to 2 are accepted as a resize method, and other values give 0. LastPathNo has no such
// range: 12 and -3 pass through. Text that is not a number reads as 0, while an empty key keeps
// the default 1.
TEST(DisplaySettings, OutOfRangeAndMalformedValues) {
  struct Case {
    const char* key;
    const char* value;
    int method;
    int last_path_no;
  } cases[] = {
      {"ResizeMethod", "2", 2, 1}, {"ResizeMethod", "3", 0, 1},   {"ResizeMethod", "-1", 0, 1},
      {"ResizeMethod", "x", 0, 1}, {"LastPathNo", "12", 0, 12},   {"LastPathNo", "junk", 0, 0},
      {"LastPathNo", "", 0, 1},    {"LastPathNo", "-3", 0, -3},
  };
  for (const Case& c : cases) {
    MemorySettings store;
    store.set_string(kDisplaySection, c.key, c.value);
    const DisplaySettings s = load(store);
    EXPECT_EQ(s.resize_method, c.method) << c.key << "=" << c.value;
    EXPECT_EQ(s.last_path_no, c.last_path_no) << c.key << "=" << c.value;
  }
}

// Only values 0 to 9 survive saving: 12 would come back as 1, and -3 loses its sign.
TEST(DisplaySettings, LastPathNoIsWrittenAsOneDigit) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{1, "1"}, {0, "0"}, {12, "1"}, {987, "9"}, {-3, "3"}};
  for (const Case& c : cases) {
    MemorySettings store;
    DisplaySettings s;
    s.last_path_no = c.value;
    save_display_settings(store, s);
    EXPECT_EQ(raw(store, "LastPathNo"), c.text) << c.value;
  }
}

TEST(DisplaySettings, TextKeysKeepTheirLimits) {
  MemorySettings store;
  store.set_string(kDisplaySection, "ExtFname", std::string(40, 'e').c_str());
  store.set_string(kDisplaySection, "UserLrcPath", std::string(600, 'p').c_str());
  store.set_string(kDisplaySection, "UserFontFace", std::string(50, 'f').c_str());
  const DisplaySettings s = load(store);
  EXPECT_EQ(s.ext_fname.size(), kExtFnameMax);
  EXPECT_EQ(s.user_lrc_path.size(), kUserLrcPathMax);
  EXPECT_EQ(s.font.face.size(), kUserFontFaceMax);
  // The leading space alone decides; the text after it is ignored.
  EXPECT_EQ(effective_extension(" LRC"), "TXT");
  EXPECT_EQ(effective_extension("LRC"), "LRC");
}

// Only the character '0' switches a direction off. A missing or different character means on, so
// "a0" centres horizontally and "0" still centres vertically.
TEST(DisplaySettings, CentringCharacters) {
  struct Case {
    const char* text;
    bool h, v;
  } cases[] = {{"11", true, true}, {"00", false, false}, {"01", false, true}, {"10", true, false},
               {"0", false, true}, {"", true, true},     {"a0", true, false}, {"0 ", false, true}};
  for (const Case& c : cases) {
    bool h = false, v = false;
    parse_centering(c.text, h, v);
    EXPECT_EQ(h, c.h) << c.text;
    EXPECT_EQ(v, c.v) << c.text;
  }
  EXPECT_EQ(format_centering(false, true), "01");
}

TEST(DisplaySettings, ColoursAsEightHexDigits) {
  EXPECT_EQ(format_colour(0x00D5FFD5), "00D5FFD5");
  EXPECT_EQ(parse_colour("00ff0000"), 0x00FF0000u);
  EXPECT_EQ(parse_colour("zz"), 0u);
  EXPECT_EQ(parse_colour(""), 0u);
  MemorySettings store;
  // An empty key differs from an absent one, which would give the default light green. It also
  // cannot go through parse_colour, which returns 0, a real colour (black), for empty text.
  store.set_string(kDisplaySection, "UserBgColor", "");
  store.set_string(kDisplaySection, "UserTextColor", "000000FF");
  DisplaySettings s = load(store);
  EXPECT_FALSE(s.background) << "empty: the system window colour";
  EXPECT_EQ(s.text_colour, 0x000000FFu);
  save_display_settings(store, s);
  // No colour is saved as empty text rather than left out; otherwise the next load would bring the
  // default background back.
  EXPECT_EQ(raw(store, "UserBgColor"), "");
  EXPECT_EQ(raw(store, "UserTextColor"), "000000FF");
}

// The point size is decimal at offset 0; height, width and weight are hexadecimal 32-bit two's
// complement at offsets 5, 14 and 23, so FFFFFFF0 is -16. A value beyond its limit becomes 0
// instead of being cut to the limit: 78 (120) stays, 79 (121) does not. "12,3" has no height
// because the text ends before offset 5.
TEST(FontKeys, UnitsAtFixedPositions) {
  struct Case {
    const char* text;
    int point, height, width, weight;
  } cases[] = {
      {"0012,FFFFFFF0,00000000,000002BC", 12, -16, 0, 700},
      {"0012,00000079,FFFFFF88,000002BD", 12, 0, -120, 0},  // 121 and 701 are too large
      {"0012,FFFFFF87,00000078,FFFFFD44", 12, 0, 120, -700},
      {"0012", 12, 0, 0, 0},
      {"", 0, 0, 0, 0},
      {"12,3", 12, 0, 0, 0},
      {"abcd,zzzzzzzz,12345678,", 0, 0, 0, 0},
      {"0009,0000000A,0000000B", 9, 10, 11, 0},
  };
  for (const Case& c : cases) {
    UserFont f;
    parse_font_units(c.text, f);
    EXPECT_EQ(f.point_size, c.point) << c.text;
    EXPECT_EQ(f.height, c.height) << c.text;
    EXPECT_EQ(f.width, c.width) << c.text;
    EXPECT_EQ(f.weight, c.weight) << c.text;
  }
}

TEST(FontKeys, ShortTextsAreNotReadPastTheirEnd) {
  // Views into a longer buffer: any read past the view's end would find the digits behind it.
  const std::string units = "0012,0000000A,0000000B,0000000C";
  // The only non-zero digit of each eight-digit field is its last, at offsets 12, 21 and 30. A
  // field cut short therefore reads 0, and its value appears at exactly 13, 22 and 31 characters.
  // A read beyond the view would show it too early.
  for (size_t len = 0; len <= units.size(); ++len) {
    UserFont f;
    parse_font_units(std::string_view(units).substr(0, len), f);
    EXPECT_EQ(f.height, len >= 13 ? 10 : 0) << len;
    EXPECT_EQ(f.width, len >= 22 ? 11 : 0) << len;
    EXPECT_EQ(f.weight, len >= 31 ? 12 : 0) << len;
  }
  const std::string style = "1,1,1,08";
  for (size_t len = 0; len <= style.size(); ++len) {
    UserFont f;
    parse_font_style(std::string_view(style).substr(0, len), f);
    EXPECT_EQ(f.italic, len >= 1) << len;
    EXPECT_EQ(f.underline, len >= 3) << len;
    EXPECT_EQ(f.strike_out, len >= 5) << len;
    EXPECT_EQ(f.charset, len >= 8 ? 8 : 0) << len;
  }
}

// The character set does not survive the round trip: 136 modulo 16 is 8, written as "08" and
// loaded as 8. The other font fields come back unchanged.
TEST(FontKeys, Big5CharacterSetIsKeptModulo16) {
  MemorySettings store;
  DisplaySettings s;
  s.font.face = "MingLiU";
  s.font.point_size = 12;
  s.font.height = -16;
  s.font.weight = 400;
  s.font.italic = true;
  s.font.charset = 136;
  save_display_settings(store, s);
  EXPECT_EQ(raw(store, "UserFontUnits"), "0012,FFFFFFF0,00000000,00000190");
  EXPECT_EQ(raw(store, "UserFontStyle"), "1,0,0,08");
  const DisplaySettings back = load(store);
  EXPECT_EQ(back.font.face, "MingLiU");
  EXPECT_EQ(back.font.point_size, 12);
  EXPECT_EQ(back.font.height, -16);
  EXPECT_EQ(back.font.weight, 400);
  EXPECT_TRUE(back.font.italic);
  EXPECT_EQ(back.font.charset, 8);
}

// The face name decides whether the other font keys count: units stored without it are ignored on
// load. On save the face key is still written, as empty text.
TEST(FontKeys, WithoutAFaceNoFontKeysAreReadOrWritten) {
  MemorySettings store;
  store.set_string(kDisplaySection, "UserFontUnits", "0012,FFFFFFF0,00000000,00000190");
  DisplaySettings s = load(store);
  EXPECT_EQ(s.font.point_size, 0);
  EXPECT_EQ(s.font.height, 0);
  // A second store is needed because the first already holds UserFontUnits, which would hide
  // whether saving wrote it.
  MemorySettings fresh;
  save_display_settings(fresh, s);
  EXPECT_EQ(raw(fresh, "UserFontUnits"), "<missing>");
  EXPECT_EQ(raw(fresh, "UserFontStyle"), "<missing>");
  EXPECT_EQ(raw(fresh, "UserFontFace"), "");
}

// Most values differ from their defaults, so a key lost on the way would show. They also stay
// within the limits: the window fits the screen, the path number is one digit and the weight of
// 700 is the largest accepted.
TEST(DisplaySettings, SaveAndLoadRoundTrip) {
  DisplaySettings s;
  s.screen_x = 100;
  s.screen_y = 120;
  s.client_width = 400;
  s.client_height = 300;
  s.ext_fname = "LRC";
  s.user_lrc_path = "C:\\Lyrics";
  s.last_path_no = 2;
  s.center_highlight = false;
  s.center_horizontally = false;
  // The two directions share one key, so they are set differently to reveal a swap of its
  // characters.
  s.center_vertically = true;
  s.auto_resize = false;
  s.resize_method = 2;
  s.display_file_path = true;
  s.lrc_tags = true;
  s.font.face = "Arial";
  s.font.point_size = 14;
  s.font.height = -19;
  s.font.weight = 700;
  s.font.underline = true;
  s.background = 0x00102030;
  s.text_colour = 0x00405060;
  MemorySettings store;
  save_display_settings(store, s);
  DisplaySettings back;
  load_display_settings(store, kScreenW, kScreenH, back);
  EXPECT_EQ(back.screen_x, 100);
  EXPECT_EQ(back.screen_y, 120);
  EXPECT_EQ(back.client_width, 400);
  EXPECT_EQ(back.client_height, 300);
  EXPECT_EQ(back.ext_fname, "LRC");
  EXPECT_EQ(back.user_lrc_path, "C:\\Lyrics");
  EXPECT_EQ(back.last_path_no, 2);
  EXPECT_FALSE(back.center_highlight);
  EXPECT_FALSE(back.center_horizontally);
  EXPECT_TRUE(back.center_vertically);
  EXPECT_FALSE(back.auto_resize);
  EXPECT_EQ(back.resize_method, 2);
  EXPECT_TRUE(back.display_file_path);
  // The stored text is checked as well, since a misspelt key name used by both save and load would
  // still round-trip.
  EXPECT_EQ(raw(store, "LrcTags"), "1");
  EXPECT_TRUE(back.lrc_tags);
  EXPECT_EQ(back.font.face, "Arial");
  EXPECT_EQ(back.font.point_size, 14);
  EXPECT_EQ(back.font.height, -19);
  EXPECT_EQ(back.font.weight, 700);
  EXPECT_TRUE(back.font.underline);
  EXPECT_FALSE(back.font.italic);
  EXPECT_EQ(back.background, 0x00102030u);
  EXPECT_EQ(back.text_colour, 0x00405060u);
}

}  // namespace
