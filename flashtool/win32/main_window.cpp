#include "main_window.h"

#include <mmsystem.h>

#include <algorithm>

#include "resource.h"
#include "win32common/gdi.h"
#include "win32common/wide_text.h"

namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";
constexpr wchar_t kApplicationTitle[] = L"flashtool";
constexpr wchar_t kFormClass[] = L"TForm1";
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kGaugeClass[] = L"TGauge";
constexpr wchar_t kCaption[] = L"Orvane Tallis Upgrade Program";
constexpr int kClientWidth = 492;
constexpr int kClientHeight = 418;

constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kMaroon = RGB(128, 0, 0);
constexpr COLORREF kPurple = RGB(128, 0, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kAqua = RGB(0, 255, 255);

// Ports count from 1 and the resource ids of the four rows must be consecutive: port 3 gives
// IDC_EDIT1 + 2. on_command() and control_colour() rely on the same layout.
int edit_id(int port) { return IDC_EDIT1 + port - 1; }
int check_id(int port) { return IDC_CHECKBOX1 + port - 1; }

int button_id(FlashButton b) {
  switch (b) {
    case FlashButton::kStartOver:
      return IDC_BUTTON4;
    case FlashButton::kFlash:
      return IDC_BUTTON2;
    case FlashButton::kQuit:
      return IDC_BUTTON1;
  }
  return 0;
}

// A raised panel that hands its children's notifications to the form, as the form's own controls.
LRESULT CALLBACK panel_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    // Windows sends these to the direct parent, which is the panel. The result has to be returned
    // as well, because for the colour messages it is the background brush chosen by
    // control_colour().
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(hwnd), msg, wparam, lparam);
    case WM_PAINT: {
      PaintDC dc(hwnd);
      RECT r;
      GetClientRect(hwnd, &r);
      DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

// The position messages answer in 32 bits, so larger byte counts stop at INT32_MAX and negative
// ones become 0.
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

// A horizontal bar gauge with the percentage written across it.
LRESULT CALLBACK gauge_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Null until WM_NCCREATE has stored the pointer, which is why the cases below test it.
  auto* gauge = reinterpret_cast<MainWindow::Gauge*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      // Falls through to DefWindowProcW, whose nonzero answer lets the creation go on.
      break;
    case GAUGE_GETPOS:
      return gauge ? clamp32(gauge->progress) : 0;
    case GAUGE_GETMAX:
      return gauge ? clamp32(gauge->maximum) : 0;
    // WM_PAINT covers the whole client area itself; claiming the erase as done avoids flicker on
    // each progress change.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PaintDC dc(hwnd);
      RECT r;
      GetClientRect(hwnd, &r);
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&r, -1, -1);
      const int64_t maximum = gauge ? gauge->maximum : 0;
      // Clamped so that the bar cannot leave its frame: progress beyond the maximum shows as 100%,
      // and a maximum of 0 or less shows as 0%.
      const int64_t progress = gauge ? std::clamp<int64_t>(gauge->progress, 0, std::max<int64_t>(maximum, 0)) : 0;
      const int percent = maximum > 0 ? static_cast<int>(progress * 100 / maximum) : 0;
      const int width = r.right - r.left;
      RECT bar = r;
      // With the 371 pixel gauge the inner width is 369, so progress 500 of 2000 fills 500 * 369 /
      // 2000 = 92 pixels and reads 25%. The product is formed in 64 bits.
      bar.right = r.left + (maximum > 0 ? static_cast<int>(progress * width / maximum) : 0);
      RECT rest = r;
      rest.left = bar.right;
      FillRect(dc, &bar, GdiObject<HBRUSH>(CreateSolidBrush(kAqua)));
      FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
      wchar_t text[16];
      wsprintfW(text, L"%d%%", percent);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0)));
      DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// The screen's resolution: the form was designed in pixels at 96 dots per inch, and every size in
// it is scaled from there.
int screen_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}
int scaled(int pixels_at_96) { return MulDiv(pixels_at_96, screen_dpi(), 96); }

HFONT make_font(int height, int weight) {
  return CreateFontW(scaled(height), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

// The About box: sized to its designed 298 x 213 client area (at 96 dpi) and centred on the screen;
// where the dialog font places its controls beyond that, it grows to hold them with the margin they
// keep on the left and top.
INT_PTR CALLBACK about_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG: {
      RECT r{0, 0, scaled(298), scaled(213)};
      RECT used{};  // empty: UnionRect takes the first box as it is
      for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT box;
        GetWindowRect(c, &box);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
        UnionRect(&used, &used, &box);
      }
      if (used.right > r.right) r.right = used.right + used.left;
      if (used.bottom > r.bottom) r.bottom = used.bottom + used.top;
      AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
      const int w = r.right - r.left;
      const int h = r.bottom - r.top;
      SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                   w, h, SWP_NOZORDER);
      return TRUE;
    }
    case WM_DRAWITEM: {
      // The raised panel behind the icon and the texts.
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      if (item->CtlID != IDC_ABOUT_PANEL) return FALSE;
      RECT r = item->rcItem;
      DrawEdge(item->hDC, &r, BDR_RAISEDINNER, BF_RECT);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, LOWORD(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

MainWindow::~MainWindow() {
  // The window goes first, so that no control still uses the fonts or the brush when they are
  // deleted.
  destroy();
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(bold_font_),
                    static_cast<HGDIOBJ>(heading_font_), static_cast<HGDIOBJ>(window_brush_)}) {
    if (o) DeleteObject(o);
  }
}

bool MainWindow::create(HINSTANCE instance, WindowEvents& events, int show) {
  instance_ = instance;
  events_ = &events;
  font_ = make_font(-11, FW_NORMAL);
  bold_font_ = make_font(-11, FW_BOLD);
  heading_font_ = make_font(-13, FW_BOLD);
  window_brush_ = CreateSolidBrush(GetSysColor(COLOR_WINDOW));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpfnWndProc = panel_proc;
  wc.lpszClassName = kPanelClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = gauge_proc;
  wc.lpszClassName = kGaugeClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = window_proc;
  wc.lpszClassName = kFormClass;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_FLASHTOOL));
  wc.hIconSm = wc.hIcon;
  if (!RegisterClassExW(&wc)) return false;
  wc.lpfnWndProc = application_proc;
  wc.lpszClassName = kApplicationClass;
  if (!RegisterClassExW(&wc)) return false;

  // Zero-sized but visible, so that it (and not the form it owns) has the task-bar button.
  application_ = CreateWindowExW(0, kApplicationClass, kApplicationTitle,
                                 WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                 GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                                 nullptr, instance, this);
  if (!application_) return false;

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(IDR_MAINMENU));
  const int client_width = scaled(kClientWidth), client_height = scaled(kClientHeight);
  RECT r{0, 0, client_width, client_height};
  AdjustWindowRectEx(&r, style, menu != nullptr, WS_EX_CONTROLPARENT);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, kCaption, style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                          (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, application_, menu, instance, this);
  if (!hwnd_) return false;
  // A menu bar that wraps takes client height away; grow the window until the client area is whole.
  RECT client;
  GetClientRect(hwnd_, &client);
  if (client.bottom < client_height) {
    SetWindowPos(hwnd_, nullptr, 0, 0, w, h + client_height - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
  }
  create_controls();
  ShowWindow(application_, SW_SHOWNOACTIVATE);
  ShowWindow(hwnd_, show);
  UpdateWindow(hwnd_);
  return true;
}

void MainWindow::destroy() {
  if (hwnd_) {
    KillTimer(hwnd_, kStepTimerId);
    DestroyWindow(hwnd_);
  }
  if (application_) {
    DestroyWindow(application_);
    application_ = nullptr;
  }
}

HWND MainWindow::add(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y, int w,
                     int h, HFONT font, DWORD ex_style, void* param) {
  HWND c = CreateWindowExW(ex_style, cls, text, WS_CHILD | style, scaled(x), scaled(y), scaled(w), scaled(h), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, param);
  SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return c;
}

HWND MainWindow::item(int id) const {
  // Controls live on the form or one level down in a panel.
  if (HWND c = GetDlgItem(hwnd_, id)) return c;
  // GetDlgItem sees direct children only, so each panel is searched in turn. A new panel with
  // controls of its own must be added to this list.
  for (int panel : {IDC_PANEL1, IDC_PANEL_PROGRESS, IDC_PANEL_LOG}) {
    if (HWND c = GetDlgItem(GetDlgItem(hwnd_, panel), id)) return c;
  }
  return nullptr;
}

void MainWindow::create_controls() {
  const DWORD visible = WS_VISIBLE;
  const DWORD label = visible | SS_LEFT | SS_NOPREFIX;
  const DWORD panel_style = visible | WS_CLIPSIBLINGS;

  // WS_EX_CONTROLPARENT lets the dialog keyboard handling step into the panel, so Tab reaches the
  // check boxes. The Tab order follows the order of creation.
  HWND table = add(hwnd_, kPanelClass, L"", panel_style, IDC_PANEL1, 8, 8, 475, 149, font_, WS_EX_CONTROLPARENT);
  add(table, L"STATIC", L"Port", label, IDC_LABEL5, 8, 16, 40, 13, font_);
  add(table, L"STATIC", L"Modem Type Installed", label, IDC_LABEL6, 72, 16, 320, 13, font_);
  add(table, L"STATIC", L"Flash", label, IDC_LABEL7, 420, 20, 40, 13, font_);
  const int rows[4] = {40, 64, 88, 112};
  const int check_rows[4] = {40, 64, 88, 116};
  for (int port = 1; port <= 4; ++port) {
    const std::wstring com = L"COM" + std::to_wstring(port);
    // The 13 pixel label is centred on the 21 pixel text box: (21 - 13) / 2 = 4.
    add(table, L"STATIC", com.c_str(), label, IDC_LABEL1 + port - 1, 8, rows[port - 1] + 4, 50, 13, font_);
    add(table, L"EDIT", L"", visible | WS_DISABLED | ES_READONLY | ES_AUTOHSCROLL, edit_id(port), 66, rows[port - 1],
        331, 21, font_, WS_EX_CLIENTEDGE);
    // BS_CHECKBOX does not toggle by itself: a click is only reported, and the mark changes when
    // set_check() is called.
    add(table, L"BUTTON", L"", visible | WS_DISABLED | WS_TABSTOP | BS_CHECKBOX, check_id(port), 428,
        check_rows[port - 1], 17, 17, font_);
  }

  HWND progress = add(hwnd_, kPanelClass, L"", panel_style, IDC_PANEL_PROGRESS, 8, 164, 475, 49, font_,
                      WS_EX_CONTROLPARENT);
  // The label and the gauge are created without WS_VISIBLE and stay hidden until
  // show_progress(true).
  add(progress, L"STATIC", L"Flash Progress:", SS_LEFT | SS_NOPREFIX, IDC_LABEL9, 8, 18, 80, 13, font_);
  // gauge_proc keeps this pointer and reads gauge_ directly when it paints, so the setters need
  // only store a value and invalidate.
  add(progress, kGaugeClass, L"", 0, IDC_GAUGE1, 90, 14, 371, 22, font_, 0, &gauge_);

  HWND log = add(hwnd_, kPanelClass, L"", panel_style, IDC_PANEL_LOG, 8, 220, 475, 161, font_, WS_EX_CONTROLPARENT);
  add(log, L"STATIC", L"System events:", label, IDC_LABEL10, 184, 14, 200, 16, heading_font_);
  HWND memo = add(log, L"EDIT", L"",
                  visible | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                  IDC_MEMO1, 8, 44, 457, 105, font_, WS_EX_CLIENTEDGE);
  // Raises the edit control's much smaller default limit, at which append_log() could add no more
  // lines.
  SendMessageW(memo, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);

  add(hwnd_, L"BUTTON", L"&Start Over", visible | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, IDC_BUTTON4, 119, 388, 75,
      25, font_);
  add(hwnd_, L"BUTTON", L"&FLASH!", visible | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, IDC_BUTTON2, 206, 388, 75, 25,
      bold_font_);
  add(hwnd_, L"BUTTON", L"&Quit", visible | WS_TABSTOP | BS_PUSHBUTTON, IDC_BUTTON1, 293, 388, 75, 25, font_);
}

LRESULT CALLBACK MainWindow::window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Set before CreateWindowExW returns, because handle() already needs hwnd_ for the messages
    // sent during creation.
    self->hwnd_ = hwnd;
  }
  // A few messages come before WM_NCCREATE and have no object yet.
  if (!self) return DefWindowProcW(hwnd, msg, wparam, lparam);
  return self->handle(msg, wparam, lparam);
}

// The application window: minimising, restoring and closing from the task bar act on the form.
LRESULT CALLBACK MainWindow::application_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  const HWND form = self ? self->hwnd_ : nullptr;
  switch (msg) {
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0) {
        case SC_MINIMIZE:
          if (form) ShowWindow(form, SW_HIDE);
          break;
        case SC_RESTORE: {
          const LRESULT r = DefWindowProcW(hwnd, msg, wparam, lparam);
          if (form) {
            ShowWindow(form, SW_SHOW);
            SetForegroundWindow(form);
          }
          return r;
        }
        case SC_CLOSE:
          if (form) PostMessageW(form, WM_CLOSE, 0, 0);
          return 0;
        default:
          break;
      }
      break;
    case WM_ACTIVATE:
      // Activating the application (Alt+Tab, the task bar) brings the form forward.
      if (LOWORD(wparam) != WA_INACTIVE && form && IsWindowVisible(form)) SetActiveWindow(form);
      return 0;
    case WM_CLOSE:
      if (form) PostMessageW(form, WM_CLOSE, 0, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

LRESULT MainWindow::handle(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_MINIMIZE && application_) {
        SendMessageW(application_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return 0;
      }
      return DefWindowProcW(hwnd_, msg, wparam, lparam);
    case WM_COMMAND:
      on_command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 0;
    case WM_TIMER:
      events_->on_timer(wparam);
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return control_colour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_CLOSE:
      events_->on_close_requested();
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd_, kStepTimerId);
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd_, msg, wparam, lparam);
  }
}

void MainWindow::on_command(int id, int code, HWND) {
  if (id >= IDC_CHECKBOX1 && id < IDC_CHECKBOX1 + 4) {
    if (code == BN_CLICKED) {
      const int port = id - IDC_CHECKBOX1 + 1;
      // The box still shows its old state, so the negation reports the state the operator wants: a
      // click on an unticked box gives true. The query goes to the panel, as the direct parent of
      // the box.
      events_->on_check_clicked(port, IsDlgButtonChecked(GetParent(item(id)), id) != BST_CHECKED);
    }
    return;
  }
  switch (id) {
    case IDC_BUTTON1:
      events_->on_button(FlashButton::kQuit);
      break;
    case IDCANCEL:
      // Esc: Quit is the cancel button, and acts only while it is enabled.
      if (IsWindowEnabled(item(IDC_BUTTON1))) events_->on_button(FlashButton::kQuit);
      break;
    case IDC_BUTTON2:
      events_->on_button(FlashButton::kFlash);
      break;
    case IDC_BUTTON4:
      events_->on_button(FlashButton::kStartOver);
      break;
    case IDM_EXIT:
      events_->on_close_requested();
      break;
    case IDM_ABOUT:
      show_about();
      break;
    default:
      break;
  }
}

LRESULT MainWindow::control_colour(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  // Chosen by id, not by message: read-only and disabled edit controls ask with WM_CTLCOLORSTATIC,
  // as labels do, and would otherwise turn grey.
  if (id >= IDC_EDIT1 && id < IDC_EDIT1 + 4) {
    SetTextColor(dc, kMaroon);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // The brush fills the control while SetBkColor fills behind the letters, so both must have the
    // same colour. The brush stays owned by this object.
    return reinterpret_cast<LRESULT>(window_brush_);
  }
  if (id == IDC_MEMO1) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(window_brush_);
  }
  COLORREF colour = GetSysColor(COLOR_BTNTEXT);
  switch (id) {
    case IDC_LABEL1:
    case IDC_LABEL1 + 1:
    case IDC_LABEL1 + 2:
    case IDC_LABEL1 + 3:
    case IDC_LABEL5:
      colour = kNavy;
      break;
    case IDC_LABEL6:
      colour = kMaroon;
      break;
    case IDC_LABEL7:
      colour = kPurple;
      break;
    case IDC_LABEL10:
      colour = kBlue;
      break;
    default:
      break;
  }
  SetTextColor(dc, colour);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void MainWindow::append_log(const std::string& line) {
  HWND memo = item(IDC_MEMO1);
  const std::wstring text = widen_utf8(line) + L"\r\n";
  const LRESULT end = SendMessageW(memo, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(memo, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void MainWindow::clear_log() { SetWindowTextW(item(IDC_MEMO1), L""); }

void MainWindow::set_port_text(int port, const std::string& text) {
  if (port < 1 || port > 4) return;
  SetWindowTextW(item(edit_id(port)), widen_utf8(text).c_str());
}

void MainWindow::set_check(int port, bool ticked) {
  if (port < 1 || port > 4) return;
  // BM_SETCHECK sends no BN_CLICKED, so setting the mark here does not come back as
  // on_check_clicked().
  SendMessageW(item(check_id(port)), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindow::enable_check(int port, bool enabled) {
  if (port < 1 || port > 4) return;
  EnableWindow(item(check_id(port)), enabled);
}

void MainWindow::enable_button(FlashButton button, bool enabled) { EnableWindow(item(button_id(button)), enabled); }

void MainWindow::set_heading(const std::string& text) { SetWindowTextW(item(IDC_LABEL6), widen_utf8(text).c_str()); }

void MainWindow::show_progress(bool visible) {
  // SW_SHOWNA shows the control without activating it.
  ShowWindow(item(IDC_LABEL9), visible ? SW_SHOWNA : SW_HIDE);
  ShowWindow(item(IDC_GAUGE1), visible ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::set_gauge_maximum(int64_t bytes) {
  gauge_.maximum = bytes;
  // Only marks the gauge for repainting; the new value appears when the next WM_PAINT is handled.
  // FALSE skips the erase, since the gauge draws its whole area.
  InvalidateRect(item(IDC_GAUGE1), nullptr, FALSE);
}

void MainWindow::set_gauge_progress(int64_t bytes) {
  gauge_.progress = bytes;
  InvalidateRect(item(IDC_GAUGE1), nullptr, FALSE);
}

void MainWindow::set_step_timer(bool on) {
  if (on) {
    // Calling this while the timer runs replaces it and starts the interval afresh. The ticks
    // reach WindowEvents::on_timer() through handle().
    SetTimer(hwnd_, kStepTimerId, kStepIntervalMs, nullptr);
  } else {
    KillTimer(hwnd_, kStepTimerId);
  }
}

void MainWindow::play_sound(const std::string& name) {
  PlaySoundW(widen_utf8(name).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

// A null name stops the sound that is playing.
void MainWindow::stop_sound() { PlaySoundW(nullptr, nullptr, 0); }

void MainWindow::error_box(const std::string& text) {
  MessageBoxW(hwnd_, widen_utf8(text).c_str(), L"Error", MB_OK | MB_ICONERROR);
}

void MainWindow::close_window() {
  // Posted, not sent: the caller returns before the close is handled, and it then takes the same
  // path as the close box.
  if (hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void MainWindow::show_about() { DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_ABOUT), hwnd_, about_proc, 0); }
