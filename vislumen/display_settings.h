#pragma once
// The lyrics display's settings: one section of the player's "plugin.ini", named after the module
// ("Zovede Duzuvirar"). The tag editor reads three of its keys to find the same lyrics files.
//
// Integers are decimal text; the font is kept in two packed keys with fixed field positions,
// colours as eight hexadecimal digits (0x00BBGGRR).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/settings_store.h"

constexpr const char* kDisplaySection = "Zovede Duzuvirar";

// Text limits of the keys, in bytes.
constexpr size_t kExtFnameMax = 23;
constexpr size_t kUserLrcPathMax = 511;
constexpr size_t kUserFontFaceMax = 31;

// Font fields beyond these are taken as 0 when read.
constexpr int kFontSizeLimit = 120;    // |height|, |width|
constexpr int kFontWeightLimit = 700;  // |weight|

constexpr uint32_t kDefaultBackground = 0x00D5FFD5;  // light green

struct UserFont {
  std::string face;   // up to 31 bytes; empty = the list box's default font
  int point_size = 0;
  int32_t height = 0;  // logical font height (negative = character height)
  int32_t width = 0;
  int32_t weight = 0;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  int charset = 0;     // kept modulo 16 in the settings file
};

struct DisplaySettings {
  int screen_x = 50;        // window left, pixels: 0 .. screen width - 50
  int screen_y = 50;        // window top, pixels: 0 .. screen height - 50
  int client_width = 380;   // client area, pixels: at most screen width - screen_x
  int client_height = 380;  // client area, pixels: at most screen height - screen_y
  std::string ext_fname;    // lyrics extension, up to 23 bytes; empty or " ..." means "TXT"
  std::string user_lrc_path;  // user lyrics folder, up to 511 bytes; empty = none
  int last_path_no = 1;     // trailing song folders kept under the user folder
  bool center_highlight = true;
  bool center_horizontally = true;
  bool center_vertically = true;
  bool auto_resize = true;
  int resize_method = 0;    // 0 window follows longest row, 1 font fits width, 2 font fits when too long
  bool display_file_path = false;
  // Read lyrics as today's LRC files (centisecond tags, headers, UTF-8 and UTF-16 text, a ".lrc"
  // beside the song); off keeps the seven-byte tags and ANSI text.
  bool lrc_tags = false;
  UserFont font;
  std::optional<uint32_t> background;  // none = the system window colour
  std::optional<uint32_t> text_colour;  // none = the system window text colour
};

// Reads the section into `s`. Position and size keys default to the values `s` holds; the
// screen size (from the desktop) pulls them back onto the screen.
void load_display_settings(SettingsStore& store, int screen_width, int screen_height, DisplaySettings& s);
void save_display_settings(SettingsStore& store, const DisplaySettings& s);

// The extension a lookup appends: "TXT" when the key is empty or starts with a space.
std::string effective_extension(std::string_view ext_fname);

// Packed font keys. Parsing reads fields at fixed positions and never past the end of the text;
// a field that is missing reads as 0.
std::string format_font_units(const UserFont& font);
void parse_font_units(std::string_view text, UserFont& font);
std::string format_font_style(const UserFont& font);
void parse_font_style(std::string_view text, UserFont& font);
std::string format_centering(bool horizontal, bool vertical);
void parse_centering(std::string_view text, bool& horizontal, bool& vertical);
std::string format_colour(uint32_t colour);
// Hexadecimal digits from the start of the text (leading blanks skipped), modulo 2^32.
uint32_t parse_colour(std::string_view text);
// `LastPathNo` is written as the first digit of its decimal form.
std::string format_last_path_no(int value);
