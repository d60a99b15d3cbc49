/*
 * Shows the lyrics of the player's current song in a window with a list box and moves the
 * highlight along with playback. lumen_init builds the window; after that lumen_render compares
 * the player's title with the last one it saw, and a new title leads through on_title_change to
 * the lyrics lookup, the loading of the rows and the fitting of window or font. With an unchanged
 * title, a render call turns the playback position into a highlighted row. The steps share
 * g_lumen, whose content rows have the same indexes as the list box items. Window messages feed
 * moves, sizes, clicks and edited settings back into that state, and lumen_quit saves the settings
 * before it takes everything down.
 */
#include "lumen_display.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "common/lyrics_lookup.h"
#include "player_api/player_messages.h"
#include "resource.h"
#include "user_font.h"
#include "vislumen/display_texts.h"
#include "win32common/entry_guard.h"
#include "win32common/ini_settings.h"
#include "win32common/lookup_win32.h"
#include "win32common/module_path.h"
#include "win32common/plugin_files.h"
#include "win32common/scoped_handle.h"
#include "win32common/wide_text.h"

LumenState g_lumen;

namespace {

constexpr int kListId = 1;
static_assert(kMaxLyricsRows == 10000, "the row shown for a too large file names the limit");
constexpr int kTitleBytes = 511;

void show_message(HWND owner, const char* utf8_text, const std::wstring& caption) {
  MessageBoxW(owner, widen_utf8(utf8_text).c_str(), caption.c_str(), MB_OK);
}

// The message of a failed lookup. A box shown from the render call would hold the player's
// visualization thread inside it (the player could neither stop the display nor quit), so it runs
// on a thread of its own, with no owner: owned by the player window it would disable that window.
// Closing it ends the display, as before; Quit closes it first and waits for its thread, which
// holds a reference on the library until it has left the library's code.
class LookupNotice {
 public:
  void show(HWND display, const std::wstring& text, const std::wstring& caption) {
    // While a box is up, its thread reads text_ and caption_, so they are replaced only after that
    // thread has ended. A second failed lookup in the meantime gets no box of its own.
    if (running()) return;  // one box at a time
    thread_.reset();
    display_ = display;
    text_ = text;
    caption_ = caption;
    closing_ = false;
    // The reference is taken before the thread exists, so there is no moment when the thread runs
    // without one. The thread gives it back as it ends; if it could not be created, it is given
    // back here.
    HMODULE self = hold_this_module();
    if (!self) return;
    thread_.reset(CreateThread(nullptr, 0, run, this, 0, &thread_id_));
    if (!thread_) FreeLibrary(self);
  }

  // Closes the box and waits for its thread (at most about half a minute: its reference on the
  // library keeps the code it runs mapped even if it were still running then).
  void close() {
    if (!thread_) return;
    // Set before the first press, so that run() does not report a box closed from here as one
    // closed by the user.
    closing_ = true;
    // 600 waits of 50 ms make the 30 seconds. The press is repeated each time because the thread
    // may not have put up its box yet when the first one is sent.
    for (int i = 0; i < 600 && WaitForSingleObject(thread_.get(), 50) == WAIT_TIMEOUT; ++i)
      EnumThreadWindows(thread_id_, press_ok, 0);
    thread_.reset();
  }

 private:
  bool running() const { return thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT; }
  // Acts as a click on OK for each top-level window of the notice's thread. TRUE keeps the
  // enumeration going to the next window.
  static BOOL CALLBACK press_ok(HWND window, LPARAM) {
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  static DWORD WINAPI run(void* param) {
    auto* self = static_cast<LookupNotice*>(param);
    MessageBoxW(nullptr, self->text_.c_str(), self->caption_.c_str(), MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
    if (!self->closing_) PostMessageW(self->display_, kLookupNoticeClosedMessage, 0, 0);
    // Gives up the library reference and ends the thread in one call. With a plain FreeLibrary
    // followed by a return, the return could run in code that is already unmapped.
    FreeLibraryAndExitThread(this_module(), 0);
  }

  ScopedHandle thread_;
  DWORD thread_id_ = 0;
  std::atomic<bool> closing_{false};
  HWND display_ = nullptr;
  std::wstring text_;
  std::wstring caption_;
};

LookupNotice g_lookup_notice;

// Rows of a Unicode file are UTF-8 and go through the wide-character calls; the others are ANSI
// bytes as the file holds them.
SIZE row_extent(HDC dc, const std::string& row) {
  SIZE size{};
  if (g_lumen.content.unicode) {
    const std::wstring wide = widen_utf8(row);
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  } else {
    GetTextExtentPoint32A(dc, row.c_str(), static_cast<int>(row.size()), &size);
  }
  return size;
}

// Needs the module and the screen size in g_lumen, so lumen_init sets those first.
void load_settings() {
  IniSettings ini = settings_for(g_lumen.module);
  load_display_settings(ini, g_lumen.screen_width, g_lumen.screen_height, g_lumen.settings);
}

void save_settings() {
  IniSettings ini = settings_for(g_lumen.module);
  save_display_settings(ini, g_lumen.settings);
}

// Vertical resolution of the screen, used to turn point sizes into font heights; 96 when no screen
// DC is to be had or it reports nothing usable.
int pixels_per_inch() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// Without a face in the settings the list keeps the font it has. The same holds when the new font
// cannot be created.
void apply_list_font() {
  if (g_lumen.settings.font.face.empty() || !g_lumen.list) return;
  const LOGFONTA lf = logfont_of(g_lumen.settings.font);
  GdiObject<HFONT> font(CreateFontIndirectA(&lf));
  if (!font) return;
  SendMessageA(g_lumen.list, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  g_lumen.font = std::move(font);  // the previous font is deleted only after the list let go of it
}

// The brush and shown_background are set together, because the list's empty area is painted with
// the one and the cells behind the text with the other. Settings that are only stored do not come
// through here, so the two stay in step.
void remake_brush() {
  g_lumen.shown_background = g_lumen.settings.background;
  const COLORREF colour = g_lumen.settings.background ? *g_lumen.settings.background : GetSysColor(COLOR_WINDOW);
  g_lumen.brush.reset(CreateSolidBrush(colour));
}

// Width of a row in the list box's current font plus two character cells of margin.
int row_width(HDC dc, const std::string& row) {
  const SIZE size = row_extent(dc, row);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  return size.cx + 2 * tm.tmAveCharWidth;
}

HFONT list_font() { return reinterpret_cast<HFONT>(SendMessageA(g_lumen.list, WM_GETFONT, 0, 0)); }

// Finds the row that decides the window or font size. Of several equally wide rows the first is
// kept. With no rows, or no DC, widest_row stays -1, which widest_at takes as nothing to measure.
// The widths hold for the list's present font only, so this has to run again after a font change.
void measure_widest() {
  g_lumen.widest_row = -1;
  g_lumen.widest_width = 0;
  WindowDC dc(g_lumen.list);
  if (!dc) return;
  Selection keep(dc, list_font());
  for (size_t i = 0; i < g_lumen.content.rows.size(); ++i) {
    const int w = row_width(dc, g_lumen.content.rows[i]);
    if (w > g_lumen.widest_width) {
      g_lumen.widest_width = w;
      g_lumen.widest_row = static_cast<int>(i);
    }
  }
}

// The list box sets and clears this style bit itself as its rows stop or start fitting, so the
// answer can change after a fill or a resize.
bool list_has_vertical_bar() { return (GetWindowLongA(g_lumen.list, GWL_STYLE) & WS_VSCROLL) != 0; }

WindowBox window_box() {
  RECT r{};
  GetWindowRect(g_lumen.window, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void move_to(const WindowBox& b) { MoveWindow(g_lumen.window, b.left, b.top, b.width, b.height, TRUE); }

// A maximized or minimized window is left alone, since moving it would disturb that state rather
// than its normal placement.
void center_window() {
  if (IsZoomed(g_lumen.window) || IsIconic(g_lumen.window)) return;
  move_to(centered_box(window_box(), g_lumen.screen_width, g_lumen.screen_height,
                       g_lumen.settings.center_horizontally, g_lumen.settings.center_vertically));
}

// Method for a fixed font: the window follows the text. The scroll range is set first and in every
// window state, so that a long row can still be reached when the window is not widened, for
// instance while it is maximized.
void fit_window_to_lines(int width) {
  SendMessageA(g_lumen.list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(std::max(width, 0)), 0);
  if (IsZoomed(g_lumen.window) || IsIconic(g_lumen.window)) return;
  const DisplaySettings& s = g_lumen.settings;
  if (s.auto_resize && width > 10) {
    RECT client{};
    GetClientRect(g_lumen.window, &client);
    // The vertical bar takes its width from the client area, so it has to be counted in addition
    // to the row.
    const int bar = list_has_vertical_bar() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    move_to(fit_window_box(window_box(), client.right, width, bar, g_lumen.screen_width, g_lumen.screen_height,
                           s.center_horizontally, s.center_vertically));
  } else if (s.center_horizontally || s.center_vertically) {
    center_window();
  }
}

// Width of the widest row plus one character cell in the user font at `points`.
int widest_at(int points) {
  if (g_lumen.widest_row < 0) return 0;
  LOGFONTA lf = logfont_of(g_lumen.settings.font);
  lf.lfHeight = font_height_for_points(points, pixels_per_inch());
  GdiObject<HFONT> font(CreateFontIndirectA(&lf));
  WindowDC dc(g_lumen.list);
  if (!dc || !font) return 0;
  // Declared after the DC and the font, so it is destroyed before either of them is released.
  Selection keep(dc, font);
  const SIZE size = row_extent(dc, g_lumen.content.rows[static_cast<size_t>(g_lumen.widest_row)]);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  return size.cx + tm.tmAveCharWidth;
}

// Method for a fixed window: the font follows the width. The scroll range is dropped to 0 because
// the rows are meant to fit.
void fit_font_to_width(int client_width) {
  SendMessageA(g_lumen.list, LB_SETHORIZONTALEXTENT, 0, 0);
  if (IsIconic(g_lumen.window)) return;
  DisplaySettings& s = g_lumen.settings;
  if (s.center_horizontally || s.center_vertically) center_window();
  if (!s.auto_resize) return;
  // With a client width of 400 and a visible bar 17 pixels wide, 383 pixels are left for the text.
  const int available = client_width - (list_has_vertical_bar() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  const int p = fitted_point_size(s.resize_method, available, s.font.point_size, widest_at);
  // The file is written when the fit changed the user font it holds, not at every size change the
  // render calls see (while the window is dragged, that is every frame).
  bool font_changed = false;
  // The same size as last time needs no new font, so dragging the window does not rebuild it at
  // each step.
  if (p != g_lumen.last_fitted_size) {
    const int height = font_height_for_points(p, pixels_per_inch());
    // Method 1 makes the fitted size the user's own font size, which is why it has to be saved.
    // The other methods put the height into a copy: the list shows it, but the settings keep the
    // size the user chose.
    if (s.resize_method == 1) {
      // Compared before the assignments below, which would otherwise make the test false each
      // time. A fit from 12 to 10 points is saved; a fit that lands on the stored size and height
      // is not.
      font_changed = s.font.point_size != p || s.font.height != height;
      s.font.point_size = p;
      s.font.height = height;
      apply_list_font();
    } else if (!s.font.face.empty()) {
      UserFont copy = s.font;
      copy.height = height;
      const LOGFONTA lf = logfont_of(copy);
      GdiObject<HFONT> font(CreateFontIndirectA(&lf));
      if (font) {
        SendMessageA(g_lumen.list, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
        g_lumen.font = std::move(font);
      }
    }
  }
  g_lumen.last_fitted_size = p;
  if (font_changed) save_settings();
}

// Chooses between the two fitting methods: resize method 0, or no automatic resizing, goes to
// fit_window_to_lines, the others adapt the font.
void resize_for_content() {
  const int width = std::max(g_lumen.widest_width, kMinContentWidth);
  const DisplaySettings& s = g_lumen.settings;
  if (s.auto_resize && s.resize_method != 0) {
    RECT client{};
    GetClientRect(g_lumen.window, &client);
    fit_font_to_width(client.right);
    // Noted so that lumen_render does not take the present size for a change and fit the font
    // again.
    g_lumen.fitted_client_width = client.right;
    g_lumen.fitted_client_height = client.bottom;
  } else {
    fit_window_to_lines(width);
  }
}

void fill_list() {
  // Painting is off while the rows go in, otherwise a long file would redraw the list for each
  // row. Turning it on again does not repaint by itself, hence the InvalidateRect after it.
  SendMessageA(g_lumen.list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(g_lumen.list, LB_RESETCONTENT, 0, 0);
  // The list box is created without sorting, so item i is content row i; highlighting and seeking
  // by row depend on that. The list box copies the text, so the converted strings may be
  // temporaries.
  for (const std::string& row : g_lumen.content.rows) {
    if (g_lumen.content.unicode)
      SendMessageW(g_lumen.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen_utf8(row).c_str()));
    else
      SendMessageA(g_lumen.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  SendMessageA(g_lumen.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(g_lumen.list, nullptr, TRUE);
  g_lumen.pacer.restart();
  measure_widest();
}

// False means only that the file could not be opened; list and content are then empty and the
// caller shows the tag instead. A file over the row limit counts as loaded and is shown as a
// single row with a message.
bool load_lyrics(const std::string& path) {
  SendMessageA(g_lumen.list, LB_RESETCONTENT, 0, 0);
  g_lumen.content = LyricsContent();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool loaded = g_lumen.settings.lrc_tags ? load_lrc_content(file, g_lumen.content)
                                                : load_lyrics_content(file, g_lumen.content);
  if (!loaded) {
    // Drops whatever the loader had read up to the limit, tags included, so that no highlight is
    // worked out for rows that are not shown.
    g_lumen.content = LyricsContent();
    g_lumen.content.rows = {std::string(" ").append(utf8_to_ansi(display_texts(g_lumen.chinese).lyrics_too_large))};
  }
  std::fclose(file);
  fill_list();
  resize_for_content();
  return true;
}

// A song file that cannot be opened is treated like one without a tag: id3_rows gets an empty
// optional in both cases.
void show_id3_data(const std::string& song_path) {
  std::optional<Id3v1Tag> tag;
  if (std::FILE* file = std::fopen(song_path.c_str(), "rb")) {
    tag = read_id3v1(file);
    std::fclose(file);
  }
  Id3Labels labels = english_id3_labels();
  if (g_lumen.chinese) {
    // The rows are ANSI bytes like the tag's own fields.
    const Id3Labels chinese = chinese_id3_labels();
    labels = {utf8_to_ansi(chinese.title),   utf8_to_ansi(chinese.artist),    utf8_to_ansi(chinese.album),
              utf8_to_ansi(chinese.year),    utf8_to_ansi(chinese.comment),   utf8_to_ansi(chinese.no_lyrics),
              utf8_to_ansi(chinese.no_id3)};
  }
  g_lumen.content = LyricsContent();
  g_lumen.content.rows = id3_rows(tag, labels);
  fill_list();
  // Has to stand between these two calls: fill_list measures the rows and would overwrite the
  // value, and resize_for_content reads it. The window is thus sized to the minimum content width,
  // not to the message rows.
  if (!tag) g_lumen.widest_width = kMinContentWidth;
  resize_for_content();
}

// The argument is in tag units, so for LRC files it is milliseconds despite its name. LB_GETCURSEL
// gives -1 when nothing is selected, and highlight_action gets that as it is.
void highlight_second(int second) {
  const int selected = static_cast<int>(SendMessageA(g_lumen.list, LB_GETCURSEL, 0, 0));
  const HighlightAction action = highlight_action(g_lumen.content.tags, g_lumen.content.rows, second, selected);
  if (action.kind == HighlightAction::none) return;
  if (action.kind == HighlightAction::clear) {
    SendMessageA(g_lumen.list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return;
  }
  // Selecting by message sends no LBN_SELCHANGE, so the pacer does not mistake the moving
  // highlight for a click by the user.
  SendMessageA(g_lumen.list, LB_SETCURSEL, static_cast<WPARAM>(action.row), 0);
  if (!g_lumen.settings.center_highlight) return;
  RECT client{};
  GetClientRect(g_lumen.list, &client);
  const int top = static_cast<int>(SendMessageA(g_lumen.list, LB_GETTOPINDEX, 0, 0));
  // Asks for the row at a point just above the lower edge, which is the last one in view. The
  // answer carries the index in 16 bits, so the top row is passed along with it.
  const LRESULT at = SendMessageA(g_lumen.list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, client.bottom - 3));
  const int bottom = row_from_low_word(top, LOWORD(at));
  const int count = static_cast<int>(SendMessageA(g_lumen.list, LB_GETCOUNT, 0, 0));
  const int new_top = centered_top(action.row, top, bottom, count);
  if (new_top != top) SendMessageA(g_lumen.list, LB_SETTOPINDEX, static_cast<WPARAM>(new_top), 0);
}

// The playback position in the unit of the tag table: seconds, or milliseconds for LRC tags.
int position_in_tag_units(int ms) { return g_lumen.content.milliseconds ? ms : ms / 1000; }
// The way back for a tag time: 15 becomes 15000 ms, while an LRC time of 1250 stays 1250.
int tag_units_to_ms(int time) { return g_lumen.content.milliseconds ? time : time * 1000; }

// Jumps to the row's next tag after the present position, or to its first one when none follows.
// For a row tagged 5 and 15 seconds, a double click at 12000 ms gives 15 and a jump to 15000; at
// 16000 ms it gives 5 and a jump back to 5000. A row that yields no time leaves the player where
// it is.
void seek_to_row(int row) {
  HWND player = g_lumen.module->parent;
  const int ms = static_cast<int>(SendMessageA(player, WM_USER, 0, kIpcGetOutputTime));
  const std::optional<int> time = seek_second_for_row(g_lumen.content.tags, row, position_in_tag_units(ms));
  if (time) SendMessageA(player, WM_USER, static_cast<WPARAM>(tag_units_to_ms(*time)), kIpcJumpToTime);
}

// Runs once for each new title. When the lookup fails, the rows of the song before stay in the
// list, and the notice comes up unless the title says the player is stopped. When it succeeds but
// the lyrics file cannot be opened, the song's ID3 data takes its place.
void on_title_change(const std::string& title) {
  SetWindowTextA(g_lumen.window, display_window_title(title, kPluginDescription).c_str());
  LookupSettings lookup;
  lookup.extension = effective_extension(g_lumen.settings.ext_fname);
  lookup.user_folder = g_lumen.settings.user_lrc_path;
  lookup.last_path_no = g_lumen.settings.last_path_no;
  lookup.lrc_files = g_lumen.settings.lrc_tags;
  PlayerWindowLookup player(g_lumen.module->parent);
  Win32LookupFiles files;
  const std::optional<LyricsLocation> found = find_lyrics_file(title, lookup, player, files);
  if (!found) {
    if (title.find(kStoppedTitleMark) == std::string::npos)
      g_lookup_notice.show(g_lumen.window, widen_utf8(display_texts(g_lumen.chinese).lookup_failed), widen_ansi(title));
    return;
  }
  g_lumen.song_path = found->song_path;
  g_lumen.lyrics_path = found->lyrics_path;
  // Replaces the title set at the top of this function, so the path is seen only after a
  // successful lookup.
  if (g_lumen.settings.display_file_path) SetWindowTextA(g_lumen.window, g_lumen.lyrics_path.c_str());
  if (!load_lyrics(g_lumen.lyrics_path)) show_id3_data(g_lumen.song_path);
}

// Settings from the Configuration dialog become the display's. The window's own position and size
// stay as the window has them now: the dialog's copy holds those of the file, which are older
// once the window was moved or sized, and saving them would lose the user's placement.
void take_over(const DisplaySettings& edited) {
  DisplaySettings& s = g_lumen.settings;
  // s refers to the live settings, so the four values have to be copied out before the assignment
  // overwrites them.
  const int x = s.screen_x, y = s.screen_y, w = s.client_width, h = s.client_height;
  s = edited;
  s.screen_x = x;
  s.screen_y = y;
  s.client_width = w;
  s.client_height = h;
}

// Leaves brush, list font and shown colours as they are; the list goes on being drawn from the
// shown_ values.
void store_settings(const DisplaySettings& edited) {
  take_over(edited);
  save_settings();
}

void apply_settings(const DisplaySettings& edited) {
  take_over(edited);
  const DisplaySettings& s = g_lumen.settings;
  remake_brush();
  InvalidateRect(g_lumen.list, nullptr, TRUE);
  // Text colour and font are taken up only when a face is set, whereas the background is renewed
  // in either case. The order matters: the new font must be in the list before the rows are
  // measured, and the window is fitted to that measurement.
  if (!s.font.face.empty()) {
    g_lumen.shown_text_colour = s.text_colour;
    apply_list_font();
    measure_widest();
    fit_window_to_lines(std::max(g_lumen.widest_width, kMinContentWidth));
  }
  save_settings();
}

LRESULT CALLBACK list_proc(HWND list, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<LRESULT>(0, [&]() -> LRESULT {
    // The player's keys work over the lyrics list too.
    if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && g_lumen.module)
      PostMessageA(g_lumen.module->parent, msg, wparam, lparam);
    // The key still reaches the list box after it was posted to the player, so the arrow keys move
    // the selection as well. The wide call matches the wide one that installed this procedure.
    return CallWindowProcW(g_lumen.list_proc, list, msg, wparam, lparam);
  });
}

LRESULT handle_window_message(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE:
      // Sent from within CreateWindowExA, when g_lumen.window is not set yet. The settings are
      // already loaded by then, and the brush needs nothing else.
      remake_brush();
      return 0;
    case WM_DESTROY:
      // The list box goes with its parent; nothing may use either handle afterwards.
      g_lumen.window = nullptr;
      g_lumen.list = nullptr;
      // Ends the message loop of the thread, so closing the window ends the display.
      PostQuitMessage(0);
      return 0;
    case WM_MOVE: {
      RECT r{};
      // The message itself carries the client area's origin, but the window is created from its
      // outer corner, so that is what gets stored. Minimized and maximized positions are skipped,
      // or the next start would open there.
      GetWindowRect(window, &r);
      if (!IsIconic(window) && !IsZoomed(window)) {
        g_lumen.settings.screen_x = r.left;
        g_lumen.settings.screen_y = r.top;
      }
      return 0;
    }
    case WM_SIZE:
      if (g_lumen.list) MoveWindow(g_lumen.list, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      // Minimizing reports a size of 0 by 0, which must not become the saved size.
      if (wparam != SIZE_MINIMIZED) {
        g_lumen.settings.client_width = LOWORD(lparam);
        g_lumen.settings.client_height = HIWORD(lparam);
      }
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (g_lumen.module) PostMessageA(g_lumen.module->parent, msg, wparam, lparam);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kListId && HIWORD(wparam) == LBN_SELCHANGE) {
        // Tells the pacer that the user chose a row, so that the highlight rests there for a while
        // instead of moving on at once.
        g_lumen.pacer.user_selected();
      } else if (LOWORD(wparam) == kListId && HIWORD(wparam) == LBN_DBLCLK) {
        const int row = static_cast<int>(SendMessageA(g_lumen.list, LB_GETCURSEL, 0, 0));
        if (row >= 0) seek_to_row(row);
      }
      return 0;
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, g_lumen.shown_text_colour ? *g_lumen.shown_text_colour : GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, g_lumen.shown_background ? *g_lumen.shown_background : GetSysColor(COLOR_WINDOW));
      // The brush stays owned by g_lumen and has to live as long as the list may be painted.
      return reinterpret_cast<LRESULT>(g_lumen.brush.get());
    }
    case kApplySettingsMessage:
      // The settings are read through the sender's pointer, so the message has to be sent, not
      // posted: the sender then waits and its object is still there. The same goes for
      // kStoreSettingsMessage.
      if (lparam) apply_settings(*reinterpret_cast<const DisplaySettings*>(lparam));
      return 0;
    case kStoreSettingsMessage:
      if (lparam) store_settings(*reinterpret_cast<const DisplaySettings*>(lparam));
      return 0;
    case kLookupNoticeClosedMessage:
      PostQuitMessage(0);  // the display ends once the user has read why it cannot go on
      return 0;
    default:
      return DefWindowProcA(window, msg, wparam, lparam);
  }
}

LRESULT CALLBACK window_proc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<LRESULT>(0, [&] { return handle_window_message(window, msg, wparam, lparam); });
}

}  // namespace

// Returns 0 when the window is up and 1 when the class or the window could not be made.
int lumen_init(WinampVisModule* module) {
  return guarded_value(1, [&] {
    g_lumen.module = module;
    g_lumen.chinese = traditional_chinese_system();
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    g_lumen.screen_width = desktop.right - desktop.left;
    g_lumen.screen_height = desktop.bottom - desktop.top;
    // Comes after the screen size, which the loading takes as input, and before the window is
    // created, which takes its place and size from the settings.
    load_settings();
    g_lumen.shown_text_colour = g_lumen.settings.text_colour;
    const HINSTANCE instance = library_of(module);
    const std::wstring caption = widen_utf8(kMessageCaption);

    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_LUMEN));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClassName;
    if (!RegisterClassA(&wc)) {
      show_message(module->parent, display_texts(g_lumen.chinese).error_registering, caption);
      return 1;
    }
    const DisplaySettings& s = g_lumen.settings;
    g_lumen.window = CreateWindowExA(0, kWindowClassName, kPluginDescription, WS_OVERLAPPEDWINDOW, s.screen_x,
                                     s.screen_y, s.client_width, s.client_height, module->parent, nullptr, instance,
                                     nullptr);
    if (!g_lumen.window) {
      show_message(module->parent, display_texts(g_lumen.chinese).error_creating, caption);
      // Lets a later start register the class again, since registering a name that is still taken
      // fails.
      UnregisterClassA(kWindowClassName, instance);
      return 1;
    }
    SetWindowLongPtrA(g_lumen.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(module));
    // A Unicode list box keeps the characters of a Unicode lyrics file that the ANSI code page lacks.
    g_lumen.list = CreateWindowExW(0, L"LISTBOX", L"",
                                   WS_CHILD | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 0, 0,
                                   s.client_width, s.client_height - 20, g_lumen.window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
    if (g_lumen.list) {
      // list_proc passes its messages on to the procedure saved here.
      g_lumen.list_proc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(g_lumen.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list_proc)));
    }
    // Does nothing without a list, so it cannot come earlier.
    apply_list_font();
    // The settings hold the size of the client area. Frame and caption are added here to get the
    // outer size that SetWindowPos expects.
    RECT r{0, 0, s.client_width, s.client_height};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_lumen.window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(g_lumen.window, SW_SHOWNORMAL);
    if (g_lumen.list) ShowWindow(g_lumen.list, SW_SHOWNORMAL);
    // Makes the first render call see the player's title as new and load its lyrics, even if the
    // same song was shown before the display was last stopped.
    g_lumen.previous_title.clear();
    g_lumen.last_fitted_size = 0;
    return 0;
  });
}

int lumen_render(WinampVisModule* module) {
  guarded([&] {
    // After the window was closed its handles are null, and render calls that still come do
    // nothing.
    if (!g_lumen.window || !g_lumen.list) return;
    g_lumen.module = module;
    const std::string title = player_title(module->parent, kTitleBytes);
    if (title != g_lumen.previous_title) {
      g_lumen.previous_title = title;
      on_title_change(title);
      // The call that loads a song does no highlighting; that begins with the next one.
      return;
    }
    const int ms = static_cast<int>(SendMessageA(module->parent, WM_USER, 0, kIpcGetOutputTime));
    // The player answers -1 when nothing is playing, so there is no position to highlight.
    if (ms == -1) return;
    const int now = position_in_tag_units(ms);
    if (g_lumen.pacer.on_second(now)) highlight_second(now);
    const DisplaySettings& s = g_lumen.settings;
    if (s.auto_resize && s.resize_method != 0) {
      RECT client{};
      GetClientRect(g_lumen.window, &client);
      // Looks for a size change by comparison, once per call, so several size messages between two
      // calls lead to one fit.
      if (client.right != g_lumen.fitted_client_width || client.bottom != g_lumen.fitted_client_height) {
        g_lumen.fitted_client_width = client.right;
        g_lumen.fitted_client_height = client.bottom;
        fit_font_to_width(client.right);
      }
    }
  });
  // 0 tells the player to go on rendering; the display ends through the quit message instead.
  return 0;
}

// Has to run on the thread that called lumen_init, because a window can be destroyed only by the
// thread that created it.
void lumen_quit(WinampVisModule* module) {
  guarded([&] {
    g_lumen.module = module;
    // First of all, so that the notice's thread has no window to post to after it is gone and, as
    // a rule, has left the library's code.
    g_lookup_notice.close();
    save_settings();
    // The list has to let go of the font before font.reset() deletes it below.
    if (g_lumen.list) SendMessageA(g_lumen.list, WM_SETFONT, 0, FALSE);
    if (g_lumen.window) DestroyWindow(g_lumen.window);
    g_lumen.list = nullptr;
    g_lumen.window = nullptr;
    g_lumen.font.reset();
    // Deleted after the window, which until then may still ask for it when painting.
    g_lumen.brush.reset();
    // Works only once no window of the class is left, so it comes last.
    UnregisterClassA(kWindowClassName, library_of(module));
  });
}
