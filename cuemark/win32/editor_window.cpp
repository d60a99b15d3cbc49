// The tag editor's window: menus with shortcuts, status bar, header strip with the line editor,
// and the aqua lyrics list. The rows live in a LyricsDocument; the list box mirrors it.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "editor.h"
#include "resource.h"
#include "win32common/entry_guard.h"
#include "win32common/wide_text.h"

namespace {

constexpr int kFormWidth = 577;
constexpr int kFormHeight = 455;
constexpr int kHeaderHeight = 25;
constexpr int kItemHeight = 16;
constexpr COLORREF kAqua = RGB(0, 255, 255);

// The form was designed in pixels at 96 dpi (the sizes above and the font's); every size is scaled
// to the screen's resolution.
int scaled(int pixels_at_96) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return MulDiv(pixels_at_96, dpi > 0 ? dpi : 96, 96);
}
constexpr COLORREF kGrey = RGB(128, 128, 128);

}  // namespace

Editor g_editor;

// The language is chosen anew at each call from g_editor.chinese, so texts asked for before
// on_create() sets that flag come from the non-Chinese choice.
const EditorTexts& texts() { return editor_texts(g_editor.chinese); }

std::wstring form_caption() { return widen_utf8(texts().caption); }

// The form is the owner, so it takes no input until the box is closed.
int message_box(const std::wstring& text, const std::wstring& caption, UINT flags) {
  return MessageBoxW(g_editor.form, text.c_str(), caption.c_str(), flags);
}

void set_status(const std::wstring& text) {
  SendMessageW(g_editor.status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// ---- list and document ------------------------------------------------------------------

namespace {

// LB_GETCURSEL gives LB_ERR, which is -1, when no row is selected, and the document uses the same
// value for no selection, so no translation is needed.
int list_selection() { return static_cast<int>(SendMessageA(g_editor.list, LB_GETCURSEL, 0, 0)); }

// The rows of a Unicode file are UTF-8 and go through the wide-character calls; those of an
// ANSI file are its bytes and go through the ANSI calls unchanged.
std::string editor_text() {
  if (g_editor.document.unicode()) {
    const int n = GetWindowTextLengthW(g_editor.line_editor);
    std::wstring text(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
    const int got = GetWindowTextW(g_editor.line_editor, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return narrow_utf8(text);
  }
  const int n = GetWindowTextLengthA(g_editor.line_editor);
  std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  const int got = GetWindowTextA(g_editor.line_editor, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

void list_insert(UINT message, WPARAM at, const std::string& row) {
  if (g_editor.document.unicode())
    SendMessageW(g_editor.list, message, at, reinterpret_cast<LPARAM>(widen_utf8(row).c_str()));
  else
    SendMessageA(g_editor.list, message, at, reinterpret_cast<LPARAM>(row.c_str()));
}

}  // namespace

// Carries the selection from the list box to the document; show_selection() carries it the other
// way. Commands call this first and show_selection() after changing the document.
void take_selection() { g_editor.document.select(list_selection()); }

// An index of -1 makes LB_SETCURSEL remove the highlight. The message sends no LBN_SELCHANGE, so
// this does not run the selection handler.
void show_selection() {
  SendMessageA(g_editor.list, LB_SETCURSEL, static_cast<WPARAM>(g_editor.document.selected()), 0);
}

void refresh_row(int row) {
  const std::vector<std::string>& rows = g_editor.document.rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  SendMessageA(g_editor.list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  list_insert(LB_INSERTSTRING, static_cast<WPARAM>(row), rows[static_cast<size_t>(row)]);
}

void refresh_row_inserted(int row) {
  const std::vector<std::string>& rows = g_editor.document.rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  list_insert(LB_INSERTSTRING, static_cast<WPARAM>(row), rows[static_cast<size_t>(row)]);
}

void refresh_list() {
  const LRESULT top = SendMessageA(g_editor.list, LB_GETTOPINDEX, 0, 0);
  SendMessageA(g_editor.list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(g_editor.list, LB_RESETCONTENT, 0, 0);
  for (const std::string& row : g_editor.document.rows()) list_insert(LB_ADDSTRING, 0, row);
  SendMessageA(g_editor.list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  show_selection();
  SendMessageA(g_editor.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(g_editor.list, nullptr, TRUE);
}

// The line editor shows the selected row, so that leaving it never writes another row's text.
void editor_shows_selection() {
  if (g_editor.document.unicode())
    SetWindowTextW(g_editor.line_editor, widen_utf8(g_editor.document.selected_text()).c_str());
  else
    SetWindowTextA(g_editor.line_editor, g_editor.document.selected_text().c_str());
}

// Runs when the line editor loses the focus and before a save. The list box's selection is taken
// first, so the text goes to the row highlighted there.
void commit_editor() {
  take_selection();
  if (SendMessageA(g_editor.line_editor, EM_GETMODIFY, 0, 0) == 0) return;
  // Cleared before the row is written, so a save followed by a loss of focus does not commit the
  // same text twice.
  SendMessageA(g_editor.line_editor, EM_SETMODIFY, FALSE, 0);
  const int row = g_editor.document.selected();
  if (g_editor.document.replace_selected(editor_text())) {
    refresh_row(row);
    show_selection();
  }
}

// ---- menus --------------------------------------------------------------------------------

namespace {

void enable_item(UINT id, bool on) { EnableMenuItem(g_editor.menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

// Positions 1 and 2 are the Edit and Tag menus as build_menu() orders the bar, with File at 0.
// Greying the items also stops their shortcuts, since TranslateAccelerator sends no command for a
// disabled menu item, so Insert adds no tag while the line editor has the focus.
void enable_edit_and_tag(bool on) {
  EnableMenuItem(g_editor.menu, 1, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(g_editor.menu, 2, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  for (UINT id : {ID_EDIT_NOTEPAD, ID_EDIT_INSERT_LINE, ID_EDIT_REMOVE_LINE, ID_TAG_CLEAR_ALL, ID_TAG_ADD,
                  ID_TAG_DELETE_FIRST})
    enable_item(id, on);
  // Changes to items on the bar itself do not show until the bar is redrawn.
  DrawMenuBar(g_editor.form);
}

}  // namespace

void enable_save(bool on) {
  enable_item(ID_FILE_SAVE, on);
  enable_item(ID_FILE_SAVE_AS, on);
}

namespace {

HMENU build_menu() {
  const EditorTexts& t = texts();
  auto item = [](HMENU m, UINT id, const char* text, const wchar_t* shortcut) {
    std::wstring label = widen_utf8(text);
    // The tab puts the shortcut in its own column. It is only text: the key works through
    // build_accelerators(), and both must be changed together.
    if (shortcut) label += std::wstring(L"\t") + shortcut;
    AppendMenuW(m, MF_STRING, id, label.c_str());
  };
  HMENU file = CreatePopupMenu();
  item(file, ID_FILE_OPEN, t.item_open, L"Ctrl+O");
  item(file, ID_FILE_LOAD_PLAYING, t.item_load_playing, L"Ctrl+L");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  item(file, ID_FILE_SAVE, t.item_save, L"Ctrl+S");
  item(file, ID_FILE_SAVE_AS, t.item_save_as, nullptr);
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  item(file, ID_FILE_EXIT, t.item_exit, nullptr);
  HMENU edit = CreatePopupMenu();
  item(edit, ID_EDIT_NOTEPAD, t.item_notepad, nullptr);
  AppendMenuW(edit, MF_SEPARATOR, 0, nullptr);
  item(edit, ID_EDIT_INSERT_LINE, t.item_insert_line, nullptr);
  item(edit, ID_EDIT_REMOVE_LINE, t.item_remove_line, nullptr);
  HMENU tag = CreatePopupMenu();
  item(tag, ID_TAG_CLEAR_ALL, t.item_clear_tags, nullptr);
  AppendMenuW(tag, MF_SEPARATOR, 0, nullptr);
  item(tag, ID_TAG_ADD, t.item_add_tag, L"Ins");
  item(tag, ID_TAG_DELETE_FIRST, t.item_delete_tag, L"Ctrl+Del");
  // The order of the appended menus matters, because enable_edit_and_tag() addresses two of them
  // by position.
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), widen_utf8(t.menu_file).c_str());
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), widen_utf8(t.menu_edit).c_str());
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tag), widen_utf8(t.menu_tag).c_str());
  AppendMenuW(bar, MF_STRING, ID_ABOUT, widen_utf8(t.menu_about).c_str());
  return bar;
}

// The virtual-key flag makes the entries match keys rather than characters, so Ctrl+O works
// whatever the state of Caps Lock. Insert is listed without Ctrl and matches only when Ctrl is up.
HACCEL build_accelerators() {
  ACCEL keys[] = {
      {FCONTROL | FVIRTKEY, 'O', ID_FILE_OPEN},       {FCONTROL | FVIRTKEY, 'L', ID_FILE_LOAD_PLAYING},
      {FCONTROL | FVIRTKEY, 'S', ID_FILE_SAVE},       {FVIRTKEY, VK_INSERT, ID_TAG_ADD},
      {FCONTROL | FVIRTKEY, VK_DELETE, ID_TAG_DELETE_FIRST},
  };
  return CreateAcceleratorTableA(keys, static_cast<int>(sizeof keys / sizeof keys[0]));
}

// ---- window procedures --------------------------------------------------------------------

// What reaches the top is shown, as the application's standard exception box would.
template <class F>
LRESULT shown_on_failure(LRESULT fallback, F&& body) {
  // The fallback is what Windows receives when the body throws. Exceptions are stopped here
  // because they must not pass through the system code that called the window procedure.
  LRESULT result = fallback;
  std::string why;
  if (!guarded([&] { result = body(); }, &why)) {
    MessageBoxW(g_editor.form, widen_utf8(why).c_str(), widen_utf8(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
  }
  return result;
}

LRESULT CALLBACK list_proc(HWND list, UINT msg, WPARAM wparam, LPARAM lparam) {
  return shown_on_failure(0, [&]() -> LRESULT {
    if (msg == WM_CHAR && wparam == ' ') {
      run_command(ID_TAG_ADD);
      return 0;
    }
    if (msg == WM_KEYDOWN && wparam == VK_DELETE) {
      run_command(ID_TAG_DELETE_FIRST);
      return 0;
    }
    const LRESULT r = CallWindowProcW(g_editor.list_proc, list, msg, wparam, lparam);
    if (msg == WM_KEYUP) {
      take_selection();
      editor_shows_selection();
    }
    return r;
  });
}

LRESULT CALLBACK line_editor_proc(HWND edit, UINT msg, WPARAM wparam, LPARAM lparam) {
  return shown_on_failure(0, [&]() -> LRESULT {
    if (msg == WM_CHAR && wparam == VK_RETURN) {
      SetFocus(g_editor.list);  // leaving the editor puts its text into the row
      return 0;
    }
    return CallWindowProcW(g_editor.editor_proc, edit, msg, wparam, lparam);
  });
}

void layout() {
  RECT client{};
  GetClientRect(g_editor.form, &client);
  SendMessageA(g_editor.status, WM_SIZE, 0, 0);
  RECT status{};
  GetWindowRect(g_editor.status, &status);
  const int status_height = status.bottom - status.top;
  RECT form{};
  GetWindowRect(g_editor.form, &form);
  const int editor_width = (form.right - form.left) - g_editor.width_difference;
  const int header = scaled(kHeaderHeight), gap = scaled(2);
  MoveWindow(g_editor.header, 0, 0, client.right, header, TRUE);
  MoveWindow(g_editor.line_editor, gap, gap, editor_width > 2 * gap ? editor_width - 2 * gap : 0, header - 2 * gap, TRUE);
  MoveWindow(g_editor.list, 0, header, client.right, client.bottom - header - status_height, TRUE);
}

void create_children(HWND form) {
  g_editor.status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                    form, reinterpret_cast<HMENU>(IDC_STATUS), g_editor.instance, nullptr);
  int parts[] = {-1};
  SendMessageW(g_editor.status, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(parts));
  g_editor.header = CreateWindowExW(0, WC_HEADERW, L"", WS_CHILD | WS_VISIBLE | HDS_HORZ, 0, 0, 0, scaled(kHeaderHeight),
                                    form, reinterpret_cast<HMENU>(IDC_HEADER), g_editor.instance, nullptr);
  // Unicode controls, so that rows of a Unicode file keep every character (an ANSI row goes in
  // through the ANSI calls and is converted as an ANSI control would convert it for display).
  g_editor.line_editor = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                         0, 0, 0, 0, form, reinterpret_cast<HMENU>(IDC_LINE_EDITOR),
                                         g_editor.instance, nullptr);
  g_editor.list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                                  0, 0, 0, 0, form, reinterpret_cast<HMENU>(IDC_LYRICS_LIST), g_editor.instance,
                                  nullptr);
  for (HWND child : {g_editor.status, g_editor.line_editor, g_editor.list})
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(g_editor.font.get()), FALSE);
  SendMessageA(g_editor.list, LB_SETITEMHEIGHT, 0, scaled(kItemHeight));
  g_editor.list_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g_editor.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list_proc)));
  g_editor.editor_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g_editor.line_editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(line_editor_proc)));
}

void on_create(HWND form) {
  g_editor.form = form;
  g_editor.chinese = traditional_chinese_system();
  // Big5 where the system reads Big5; elsewhere a Big5 request may pick a font without the
  // system's own letters.
  const BYTE charset = g_editor.chinese ? CHINESEBIG5_CHARSET : DEFAULT_CHARSET;
  g_editor.font.reset(CreateFontW(-scaled(16), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"System"));
  g_editor.aqua.reset(CreateSolidBrush(kAqua));
  g_editor.menu = build_menu();
  SetMenu(form, g_editor.menu);
  SetWindowTextW(form, form_caption().c_str());
  create_children(form);
  // The list spans the client area: the line editor keeps the form's width less the frame.
  RECT form_rect{}, client{};
  GetWindowRect(form, &form_rect);
  GetClientRect(form, &client);
  g_editor.width_difference = (form_rect.right - form_rect.left) - client.right;
  enable_edit_and_tag(false);
  enable_save(false);
  layout();
}

void on_command(WPARAM wparam) {
  const int id = LOWORD(wparam);
  const int code = HIWORD(wparam);
  // Notifications from the two child controls return early, so their ids never reach
  // run_command(). What remains are menu picks and shortcuts, whose notification code is not
  // needed.
  if (id == IDC_LYRICS_LIST) {
    switch (code) {
      case LBN_SELCHANGE:
        take_selection();
        editor_shows_selection();
        set_status(widen_utf8(texts().editing));
        break;
      case LBN_SETFOCUS:
        // The flag is set before the repaint is requested, because the colour handler reads it to
        // choose black or grey text. The Edit and Tag commands are available only while the list
        // has the focus.
        g_editor.list_focused = true;
        enable_edit_and_tag(true);
        InvalidateRect(g_editor.list, nullptr, TRUE);
        break;
      case LBN_KILLFOCUS:
        g_editor.list_focused = false;
        enable_edit_and_tag(false);
        InvalidateRect(g_editor.list, nullptr, TRUE);
        break;
      default: break;
    }
    return;
  }
  if (id == IDC_LINE_EDITOR) {
    if (code == EN_SETFOCUS) {
      g_editor.editor_focused = true;
      InvalidateRect(g_editor.line_editor, nullptr, TRUE);
    } else if (code == EN_KILLFOCUS) {
      g_editor.editor_focused = false;
      InvalidateRect(g_editor.line_editor, nullptr, TRUE);
      // This is the point at which typed text enters the document, whether the focus left by
      // Enter, by a click or through another window.
      commit_editor();
    }
    return;
  }
  run_command(id);
}

LRESULT handle_form_message(HWND form, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE:
      on_create(form);
      return 0;
    case WM_SIZE:
      // WM_SIZE can arrive while the form is still being created, before there are any children to
      // place.
      if (g_editor.list) layout();
      return 0;
    case WM_COMMAND:
      on_command(wparam);
      return 0;
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, g_editor.list_focused ? RGB(0, 0, 0) : kGrey);
      SetBkColor(dc, kAqua);
      // The list box paints its background with this brush after the handler returns, so the brush
      // is kept in g_editor rather than made for each message.
      return reinterpret_cast<LRESULT>(g_editor.aqua.get());
    }
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, g_editor.editor_focused ? RGB(0, 0, 0) : kGrey);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      // A system colour brush belongs to the system and must not be deleted, so nothing needs to
      // hold it.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only a child of the form is remembered. When the form is activated again, default
        // handling gives it the focus, and WM_SETFOCUS passes that on to this child.
        if (focus && IsChild(form, focus)) g_editor.last_focus = focus;
      }
      return DefWindowProcW(form, msg, wparam, lparam);
    case WM_SETFOCUS:
      // The list takes the focus when no child was remembered or the remembered one no longer
      // exists.
      SetFocus(g_editor.last_focus && IsWindow(g_editor.last_focus) ? g_editor.last_focus : g_editor.list);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(form, msg, wparam, lparam);
  }
}

LRESULT CALLBACK form_proc(HWND form, UINT msg, WPARAM wparam, LPARAM lparam) {
  return shown_on_failure(0, [&] { return handle_form_message(form, msg, wparam, lparam); });
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  g_editor.instance = instance;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);

  WNDCLASSW app{};
  app.lpfnWndProc = DefWindowProcW;
  app.hInstance = instance;
  app.lpszClassName = L"" CUEMARK_APPLICATION_CLASS;
  RegisterClassW(&app);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN);
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  // The task bar's entry carries the application title; the form is owned by this window.
  g_editor.application = CreateWindowExW(0, app.lpszClassName, widen_utf8(kApplicationTitle).c_str(),
                                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE,
                                         screen_w / 2, screen_h / 2, 0, 0, nullptr, nullptr, instance, nullptr);

  WNDCLASSW wc{};
  wc.lpfnWndProc = form_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"" CUEMARK_FORM_CLASS;
  RegisterClassW(&wc);
  const int form_width = scaled(kFormWidth), form_height = scaled(kFormHeight);
  HWND form = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, (screen_w - form_width) / 2,
                              (screen_h - form_height) / 2, form_width, form_height, g_editor.application, nullptr,
                              instance, nullptr);
  if (!form) return 1;
  g_editor.accelerators = build_accelerators();
  ShowWindow(form, show == SW_HIDE ? SW_SHOWNORMAL : show);
  UpdateWindow(form);
  SetFocus(g_editor.list);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (TranslateAcceleratorW(form, g_editor.accelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  DestroyAcceleratorTable(g_editor.accelerators);
  DestroyWindow(g_editor.application);
  return static_cast<int>(msg.wParam);
}
