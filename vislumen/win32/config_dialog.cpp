/*
 * Lets the user edit the display's settings in a modal dialog, on a working copy read from the ini
 * file. What the font and colour choosers change shows in the preview at once, while the edit
 * fields, check boxes and radio buttons are read only on OK. When the dialog has ended, the copy
 * is handed to the display's window, or written to the file here if there is none. All state of
 * one run sits in a ConfigData on the caller's stack, which the message handler gets back for each
 * message.
 */
#include "config_dialog.h"

#include <commdlg.h>

#include <cstdio>
#include <string>

#include "common/profile_int.h"
#include "lumen_display.h"
#include "resource.h"
#include "user_font.h"
#include "vislumen/display_texts.h"
#include "win32common/check_box.h"
#include "win32common/dialog_data.h"
#include "win32common/entry_guard.h"
#include "win32common/gdi.h"
#include "win32common/ini_settings.h"
#include "win32common/plugin_files.h"
#include "win32common/wide_text.h"

namespace {

// Custom colours of the colour chooser, kept while the library is loaded.
COLORREF g_custom_colours[16];

// The dialog's result when its close box ended it.
constexpr INT_PTR kClosedWithCloseBox = IDCLOSE;

// Lives as long as the dialog. The choosers write colours and point size straight into `settings`,
// but the rest of a chosen font waits in working_font until OK.
struct ConfigData {
  DisplaySettings settings;  // the working copy the dialog edits
  DisplaySettings loaded;    // as read from the file before the dialog
  bool chinese = false;
  LOGFONTA working_font{};
  // The preview control uses this font and the brush below without owning them, so they have to
  // stay alive while it can paint.
  GdiObject<HFONT> preview_font;
  GdiObject<HBRUSH> preview_brush;
};

// An unset colour means the system's, looked up on each call, so `settings` keeps "not chosen"
// apart from a colour that happens to be equal.
COLORREF text_colour(const DisplaySettings& s) { return s.text_colour ? *s.text_colour : GetSysColor(COLOR_WINDOWTEXT); }
COLORREF background(const DisplaySettings& s) { return s.background ? *s.background : GetSysColor(COLOR_WINDOW); }

// Reads at most max bytes. The buffer has one more for the terminating zero, which the returned
// count leaves out; an empty field or a failed call gives an empty string.
std::string dialog_text(HWND dialog, int id, size_t max) {
  std::string text(max + 1, '\0');
  const UINT n = GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(text.size()));
  text.resize(n < text.size() ? n : 0);
  return text;
}

void update_preview(HWND dialog, ConfigData& d) {
  const DisplayTexts& t = display_texts(d.chinese);
  const std::wstring face = widen_ansi(d.working_font.lfFaceName);
  wchar_t text[160];
  const std::wstring format = widen_utf8(t.preview_format);
  // The format's "%s" takes a wide face name here.
  std::wstring wide_format = format;
  // In wide printf functions the meaning of "%s" differs between C runtimes, while "%ls" is a wide
  // string in each.
  const size_t at = wide_format.find(L"%s");
  if (at != std::wstring::npos) wide_format.replace(at, 2, L"%ls");
  _snwprintf(text, 159, wide_format.c_str(), face.c_str(), d.settings.font.point_size);
  // _snwprintf writes no terminating zero when the text fills its limit, so the last place is set
  // by hand.
  text[159] = L'\0';
  SetDlgItemTextW(dialog, IDC_PREVIEW, text);
  if (d.working_font.lfFaceName[0]) {
    GdiObject<HFONT> font(CreateFontIndirectA(&d.working_font));
    if (font) {
      // The control gets the new font before preview_font lets go of the old one, so it is not
      // left with a deleted handle. If no font could be made, the old one stays in use.
      SendDlgItemMessageA(dialog, IDC_PREVIEW, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
      d.preview_font = std::move(font);
    }
  }
  // Handed out by WM_CTLCOLORSTATIC; the repaint asked for below makes the control request its
  // colours again.
  d.preview_brush.reset(CreateSolidBrush(background(d.settings)));
  InvalidateRect(GetDlgItem(dialog, IDC_PREVIEW), nullptr, TRUE);
}

void set_chinese_texts(HWND dialog, const DisplayTexts& t) {
  const struct {
    int id;
    const char* text;
  } items[] = {
      {IDOK, t.ok},
      {IDCANCEL, t.cancel},
      {IDC_FILE_GROUP, t.lyrics_file_setup},
      {IDC_EXT_LABEL, t.extended_filename},
      {IDC_PATH_LABEL, t.user_defined_path},
      {IDC_LAST_LABEL, t.last_path},
      {IDC_FONT_GROUP, t.font_and_color},
      {IDC_CHOOSE_FONT, t.choose_font},
      {IDC_BACK_COLOR, t.back_color},
      {IDC_CENTER_HIGHLIGHT, t.center_highlight},
      {IDC_CENTER_H, t.center_horizontally},
      {IDC_CENTER_V, t.center_vertically},
      {IDC_AUTO, t.automatic},
      {IDC_METHOD_WINDOW, t.method_window},
      {IDC_METHOD_FIT, t.method_fit},
      {IDC_METHOD_FIT_LONG, t.method_fit_when_long},
      {IDC_DISPLAY_PATH, t.display_path},
      {IDC_LRC_TAGS, t.lrc_tags},
  };
  // The texts are UTF-8 and are set as wide strings, so they do not depend on the system's ANSI
  // code page.
  for (const auto& item : items) SetDlgItemTextW(dialog, item.id, widen_utf8(item.text).c_str());
}

void init_dialog(HWND dialog, ConfigData& d) {
  const DisplaySettings& s = d.settings;
  if (d.chinese) set_chinese_texts(dialog, display_texts(true));
  // These limits stop typing only; take_fields reads with the same maxima, so nothing typed is cut
  // there.
  SendDlgItemMessageA(dialog, IDC_EXT, EM_LIMITTEXT, kExtFnameMax, 0);
  SendDlgItemMessageA(dialog, IDC_USER_PATH, EM_LIMITTEXT, kUserLrcPathMax, 0);
  SendDlgItemMessageA(dialog, IDC_LAST_PATH_NO, EM_LIMITTEXT, 1, 0);
  SetDlgItemTextA(dialog, IDC_EXT, s.ext_fname.c_str());
  SetDlgItemTextA(dialog, IDC_USER_PATH, s.user_lrc_path.c_str());
  SetDlgItemTextA(dialog, IDC_LAST_PATH_NO, format_last_path_no(s.last_path_no).c_str());
  check(dialog, IDC_CENTER_HIGHLIGHT, s.center_highlight);
  check(dialog, IDC_CENTER_H, s.center_horizontally);
  check(dialog, IDC_CENTER_V, s.center_vertically);
  check(dialog, IDC_AUTO, s.auto_resize);
  check(dialog, IDC_DISPLAY_PATH, s.display_file_path);
  check(dialog, IDC_LRC_TAGS, s.lrc_tags);
  const int method_ids[] = {IDC_METHOD_WINDOW, IDC_METHOD_FIT, IDC_METHOD_FIT_LONG};
  // resize_method is used as an index and must be 0 to 2. The order of the array matches the
  // numbers that take_fields assigns.
  CheckRadioButton(dialog, IDC_METHOD_WINDOW, IDC_METHOD_FIT_LONG, method_ids[s.resize_method]);
  update_preview(dialog, d);
}

void choose_font(HWND dialog, ConfigData& d) {
  // The chooser writes into a copy, so leaving it without OK changes nothing.
  LOGFONTA chosen = d.working_font;
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = dialog;
  cf.lpLogFont = &chosen;
  // CF_EFFECTS makes the chooser offer and return a text colour; CF_INITTOLOGFONTSTRUCT makes it
  // start from the font in `chosen`.
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  cf.rgbColors = text_colour(d.settings);
  if (!ChooseFontA(&cf)) return;
  d.working_font = chosen;
  // iPointSize is in tenths of a point: 120 is 12 points, and 115 is cut to 11.
  d.settings.font.point_size = cf.iPointSize / 10;
  d.settings.text_colour = cf.rgbColors;
  update_preview(dialog, d);
}

void choose_background(HWND dialog, ConfigData& d) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = dialog;
  cc.rgbResult = background(d.settings);
  cc.lpCustColors = g_custom_colours;
  // Without CC_RGBINIT the chooser would ignore the current background as its starting colour.
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  if (!ChooseColorA(&cc)) return;
  d.settings.background = cc.rgbResult;
  update_preview(dialog, d);
}

// Called for OK only. The colours and the point size are not read here, since the choosers have
// stored them already.
void take_fields(HWND dialog, ConfigData& d) {
  DisplaySettings& s = d.settings;
  s.ext_fname = dialog_text(dialog, IDC_EXT, kExtFnameMax);
  s.user_lrc_path = dialog_text(dialog, IDC_USER_PATH, kUserLrcPathMax);
  s.last_path_no = parse_profile_int(dialog_text(dialog, IDC_LAST_PATH_NO, 1));
  s.center_highlight = checked(dialog, IDC_CENTER_HIGHLIGHT);
  s.center_horizontally = checked(dialog, IDC_CENTER_H);
  s.center_vertically = checked(dialog, IDC_CENTER_V);
  s.auto_resize = checked(dialog, IDC_AUTO);
  s.display_file_path = checked(dialog, IDC_DISPLAY_PATH);
  s.lrc_tags = checked(dialog, IDC_LRC_TAGS);
  s.resize_method = checked(dialog, IDC_METHOD_FIT_LONG) ? 2
                    : checked(dialog, IDC_METHOD_FIT)    ? 1
                                                                                     : 0;
  take_logfont(d.working_font, s.font);
}

INT_PTR handle_dialog_message(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  ConfigData* d = dialog_data<ConfigData>(dialog, msg, lparam);
  // A dialog gets messages such as WM_SETFONT before WM_INITDIALOG brings the data pointer; those
  // are left to the default handling.
  if (!d) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      init_dialog(dialog, *d);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, IDC_PREVIEW)) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, text_colour(d->settings));
        SetBkColor(dc, background(d->settings));
        // For this message the brush handle is itself the return value. The system does not delete
        // it, so preview_brush stays the owner.
        return reinterpret_cast<INT_PTR>(d->preview_brush.get());
      }
      return FALSE;
    // Handled here because the default dialog procedure would turn it into an IDCANCEL command.
    case WM_CLOSE:
      // The close box ends the dialog without Cancel's restoring: colours and a point size chosen
      // in it are kept and saved (and shown from the next start on).
      EndDialog(dialog, kClosedWithCloseBox);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_CHOOSE_FONT:
          choose_font(dialog, *d);
          return TRUE;
        case IDC_BACK_COLOR:
          choose_background(dialog, *d);
          return TRUE;
        case IDOK:
          take_fields(dialog, *d);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          // Exactly the values that the choosers write into `settings` at once. A further setting
          // changed before OK has to be put back here as well, because the copy is saved after
          // Cancel too.
          d->settings.text_colour = d->loaded.text_colour;
          d->settings.background = d->loaded.background;
          d->settings.font.point_size = d->loaded.font.point_size;
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK config_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Windows calls this function, and a C++ exception must not pass through the system's frames.
  return guarded_value<INT_PTR>(FALSE, [&] { return handle_dialog_message(dialog, msg, wparam, lparam); });
}

}  // namespace

void run_config_dialog(WinampVisModule* module) {
  ConfigData data;
  data.chinese = traditional_chinese_system();
  RECT desktop{};
  // The loader needs the screen size to keep the stored window position and width within it.
  GetWindowRect(GetDesktopWindow(), &desktop);
  IniSettings ini = settings_for(module);
  load_display_settings(ini, desktop.right - desktop.left, desktop.bottom - desktop.top, data.settings);
  // Taken before the dialog starts, so that Cancel has the values from the file to go back to.
  data.loaded = data.settings;
  data.working_font = logfont_of(data.settings.font);
  const INT_PTR result = run_modal_dialog(library_of(module), MAKEINTRESOURCEA(IDD_CONFIG),
                                          module ? module->parent : nullptr, config_proc, &data);
  if (result == -1) return;  // the dialog could not be made
  // The settings are saved whichever way the dialog ended; only OK makes them active at once. The
  // display's values belong to its window thread: hand the copy over there.
  HWND window = g_lumen.window;
  // The stored handle may belong to a window that has been destroyed since, hence the IsWindow
  // test.
  if (window && IsWindow(window)) {
    // This must stay a send, not a post: it returns only after the window has handled the message,
    // and the pointer leads to a local variable.
    SendMessageA(window, result == IDOK ? kApplySettingsMessage : kStoreSettingsMessage, 0,
                 reinterpret_cast<LPARAM>(&data.settings));
  } else {
    save_display_settings(ini, data.settings);
  }
}
