/*
 * Moves the display settings between a DisplaySettings struct and one section of a SettingsStore,
 * with helpers that pack fonts, centering and colours into short strings and unpack them again.
 * Loading reads each key, then truncates, limits or replaces what does not fit, so later code sees
 * adjusted values; saving writes the same keys back. The packed font strings are read by character
 * position and not by splitting at commas, so each format function and its parse function must
 * change together. The parsers report no errors: unreadable numbers become 0.
 */
#include "display_settings.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Fixed positions of the packed font fields ("%04d,%08lX,%08lX,%08lX" and "%d,%d,%d,%02d").
constexpr size_t kUnitsPointAt = 0, kUnitsHeightAt = 5, kUnitsWidthAt = 14, kUnitsWeightAt = 23;
// Offsets follow from the field widths: the units string has four characters, then eight per hex
// number, each followed by a comma (4+1=5, 5+8+1=14, 14+8+1=23), and the style flags take one
// character each.
constexpr size_t kStyleItalicAt = 0, kStyleUnderlineAt = 2, kStyleStrikeAt = 4, kStyleCharsetAt = 6;

// A string cut short yields an empty field here, which the number parsers read as 0; substr alone
// would throw for a position beyond the end.
std::string_view field_at(std::string_view text, size_t pos) {
  return pos < text.size() ? text.substr(pos) : std::string_view();
}

size_t skip_blanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i;
}

// A decimal number at the start of the text, as the C library reads one; saturates instead of
// overflowing.
int decimal_prefix(std::string_view text) {
  size_t i = skip_blanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // Stops at the first non-digit, so the comma after a packed field ends the number: "0012,FFFF"
  // gives 12.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at every step keeps the next multiplication by ten well inside 64 bits, however many
    // digits follow. The lowest possible result is therefore -INT32_MAX.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digits at the start of the text (after blanks and an optional sign), modulo 2^32.
uint32_t hex_prefix(std::string_view text) {
  size_t i = skip_blanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  // Unsigned arithmetic drops the high bits, so only the last eight digits count in a longer run.
  for (int d; i < text.size() && (d = hex_digit(text[i])) >= 0; ++i) value = value * 16 + static_cast<uint32_t>(d);
  return negative ? 0u - value : value;
}

// Reinterprets the bits as signed and turns an out-of-range value into 0 instead of clamping it.
// With a limit of 100, FFFFFFF4 gives -12, while 0000012C (300) gives 0.
int32_t limited(uint32_t raw, int limit) {
  const int32_t value = static_cast<int32_t>(raw);
  // Widened to 64 bits because negating INT32_MIN would overflow a 32-bit integer.
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  return magnitude > limit ? 0 : value;
}

std::string truncated(std::string text, size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

// Empty text means that no colour is set, which differs from "00000000", a real colour with value
// 0.
std::optional<uint32_t> colour_value(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return parse_colour(text);
}

}  // namespace

// An empty extension or one starting with a space counts as unset and falls back to "TXT".
std::string effective_extension(std::string_view ext_fname) {
  if (ext_fname.empty() || ext_fname[0] == ' ') return "TXT";
  return std::string(ext_fname);
}

std::string format_font_units(const UserFont& f) {
  char text[64];
  // The casts through uint32_t keep negative numbers at eight digits even where unsigned long has
  // 64 bits. Point size 12, height -16, width 0 and weight 700 give
  // "0012,FFFFFFF0,00000000,000002BC".
  std::snprintf(text, sizeof text, "%04d,%08lX,%08lX,%08lX", f.point_size, static_cast<unsigned long>(
                static_cast<uint32_t>(f.height)), static_cast<unsigned long>(static_cast<uint32_t>(f.width)),
                static_cast<unsigned long>(static_cast<uint32_t>(f.weight)));
  return text;
}

void parse_font_units(std::string_view text, UserFont& f) {
  f.point_size = decimal_prefix(field_at(text, kUnitsPointAt));
  f.height = limited(hex_prefix(field_at(text, kUnitsHeightAt)), kFontSizeLimit);
  f.width = limited(hex_prefix(field_at(text, kUnitsWidthAt)), kFontSizeLimit);
  f.weight = limited(hex_prefix(field_at(text, kUnitsWeightAt)), kFontWeightLimit);
}

std::string format_font_style(const UserFont& f) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d,%d,%02d", f.italic ? 1 : 0, f.underline ? 1 : 0, f.strike_out ? 1 : 0,
                f.charset % 16);
  return text;
}

void parse_font_style(std::string_view text, UserFont& f) {
  f.italic = decimal_prefix(field_at(text, kStyleItalicAt)) != 0;
  f.underline = decimal_prefix(field_at(text, kStyleUnderlineAt)) != 0;
  f.strike_out = decimal_prefix(field_at(text, kStyleStrikeAt)) != 0;
  // A character set is one byte wide.
  f.charset = decimal_prefix(field_at(text, kStyleCharsetAt)) & 0xFF;
}

std::string format_centering(bool horizontal, bool vertical) {
  return std::string(1, horizontal ? '1' : '0') + (vertical ? '1' : '0');
}

void parse_centering(std::string_view text, bool& horizontal, bool& vertical) {
  // Any character other than "0" is on; a missing one too.
  horizontal = !(text.size() > 0 && text[0] == '0');
  // Horizontal comes first, so "0" alone turns horizontal centering off and leaves vertical on.
  vertical = !(text.size() > 1 && text[1] == '0');
}

std::string format_colour(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(colour));
  return text;
}

uint32_t parse_colour(std::string_view text) { return hex_prefix(text); }

// Keeps just the first digit and drops a sign: 12 becomes "1" and -3 becomes "3".
std::string format_last_path_no(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  const char* digit = text[0] == '-' ? text + 1 : text;
  return std::string(1, digit[0]);
}

// The position and size already in s serve as defaults for missing keys, so the caller must fill
// them in beforehand.
void load_display_settings(SettingsStore& store, int screen_width, int screen_height, DisplaySettings& s) {
  const char* sec = kDisplaySection;
  s.screen_x = store.get_int(sec, "Screen_x", s.screen_x);
  if (s.screen_x < 0) s.screen_x = 0;
  // A position too near the right edge goes back to 50, not to the edge: on a 1920 wide screen
  // 1870 stays, but 1871 becomes 50.
  if (s.screen_x > screen_width - 50) s.screen_x = 50;
  s.screen_y = store.get_int(sec, "Screen_y", s.screen_y);
  if (s.screen_y < 0) s.screen_y = 0;
  if (s.screen_y > screen_height - 50) s.screen_y = 50;
  s.client_height = store.get_int(sec, "Client_height", s.client_height);
  // Needs the final screen_y from above. With a screen height of 1080 and screen_y 100, a height
  // of 1000 is cut to 980.
  if (s.client_height > screen_height - s.screen_y) s.client_height = screen_height - s.screen_y;
  s.client_width = store.get_int(sec, "Client_width", s.client_width);
  if (s.client_width > screen_width - s.screen_x) s.client_width = screen_width - s.screen_x;

  s.ext_fname = truncated(store.get_string(sec, "ExtFname", ""), kExtFnameMax);
  s.user_lrc_path = truncated(store.get_string(sec, "UserLrcPath", ""), kUserLrcPathMax);
  s.last_path_no = store.get_int(sec, "LastPathNo", 1);
  s.center_highlight = store.get_int(sec, "CenterHighlight", 1) != 0;
  parse_centering(store.get_string(sec, "CenterWindow", "11"), s.center_horizontally, s.center_vertically);
  s.auto_resize = store.get_int(sec, "AutoResize", 1) != 0;
  s.resize_method = store.get_int(sec, "ResizeMethod", 0);
  if (s.resize_method < 0 || s.resize_method > 2) s.resize_method = 0;
  s.display_file_path = store.get_int(sec, "DisplayFilePath", 0) != 0;
  s.lrc_tags = store.get_int(sec, "LrcTags", 0) != 0;

  s.font.face = truncated(store.get_string(sec, "UserFontFace", ""), kUserFontFaceMax);
  // Without a face name the units and style are not read, and those fields of s.font keep the
  // values they came in with.
  if (!s.font.face.empty()) {
    parse_font_units(store.get_string(sec, "UserFontUnits", ""), s.font);
    parse_font_style(store.get_string(sec, "UserFontStyle", ""), s.font);
  }
  s.background = colour_value(store.get_string(sec, "UserBgColor", "00D5FFD5"));
  s.text_colour = colour_value(store.get_string(sec, "UserTextColor", ""));
}

void save_display_settings(SettingsStore& store, const DisplaySettings& s) {
  const char* sec = kDisplaySection;
  store.set_int(sec, "Screen_x", s.screen_x);
  store.set_int(sec, "Screen_y", s.screen_y);
  // A height or width of 10 or less is not written, so such a size does not replace the one stored
  // earlier.
  if (s.client_height > 10) store.set_int(sec, "Client_height", s.client_height);
  if (s.client_width > 10) store.set_int(sec, "Client_width", s.client_width);
  store.set_string(sec, "ExtFname", truncated(s.ext_fname, kExtFnameMax).c_str());
  store.set_string(sec, "UserLrcPath", truncated(s.user_lrc_path, kUserLrcPathMax).c_str());
  store.set_string(sec, "LastPathNo", format_last_path_no(s.last_path_no).c_str());
  store.set_int(sec, "CenterHighlight", s.center_highlight ? 1 : 0);
  store.set_string(sec, "CenterWindow", format_centering(s.center_horizontally, s.center_vertically).c_str());
  store.set_int(sec, "AutoResize", s.auto_resize ? 1 : 0);
  store.set_int(sec, "ResizeMethod", s.resize_method);
  store.set_int(sec, "DisplayFilePath", s.display_file_path ? 1 : 0);
  store.set_int(sec, "LrcTags", s.lrc_tags ? 1 : 0);
  store.set_string(sec, "UserFontFace", truncated(s.font.face, kUserFontFaceMax).c_str());
  // With no face, the empty name is still stored, but the units and style keys are left untouched.
  if (!s.font.face.empty()) {
    store.set_string(sec, "UserFontUnits", format_font_units(s.font).c_str());
    store.set_string(sec, "UserFontStyle", format_font_style(s.font).c_str());
  }
  // An unset colour is stored as an empty string, which colour_value turns back into no colour.
  // The temporary string behind c_str() lives until the end of the statement, so the pointer stays
  // valid during the call.
  store.set_string(sec, "UserBgColor", s.background ? format_colour(*s.background).c_str() : "");
  store.set_string(sec, "UserTextColor", s.text_colour ? format_colour(*s.text_colour).c_str() : "");
}
