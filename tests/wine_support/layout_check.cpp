#include "layout_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "wine_support.h"

namespace wine_test {

namespace {

// A control that does not answer within this has hung; the check then says so instead of waiting.
constexpr UINT kAnswerMs = 10000;

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

LRESULT ask(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_ABORTIFHUNG, kAnswerMs, &result);
  return static_cast<LRESULT>(result);
}

std::wstring text_of(HWND hwnd) {
  const LRESULT length = ask(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = ask(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::wstring class_of(HWND hwnd) {
  wchar_t name[64] = L"";
  GetClassNameW(hwnd, name, 64);
  return name;
}

std::string describe(HWND hwnd) {
  std::string text = utf8(text_of(hwnd));
  if (text.size() > 40) text = text.substr(0, 40) + "...";
  return utf8(class_of(hwnd)) + " " + std::to_string(GetDlgCtrlID(hwnd)) + " \"" + text + "\"";
}

RECT screen_rect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

RECT client_on_screen(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string rect_text(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return text;
}

bool is_class(HWND hwnd, const wchar_t* name) { return lstrcmpiW(class_of(hwnd).c_str(), name) == 0; }

LONG style_of(HWND hwnd) { return GetWindowLongW(hwnd, GWL_STYLE); }

bool is_group_box(HWND hwnd) { return is_class(hwnd, L"Button") && (style_of(hwnd) & BS_TYPEMASK) == BS_GROUPBOX; }

// A device context on the screen with the control's font in it (the system font where it has none).
class FontDC {
 public:
  explicit FontDC(HWND control) : dc_(CreateCompatibleDC(nullptr)) {
    auto font = reinterpret_cast<HFONT>(ask(control, WM_GETFONT, 0, 0));
    old_ = SelectObject(dc_, font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    GetTextMetricsW(dc_, &metrics_);
  }
  ~FontDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  FontDC(const FontDC&) = delete;
  FontDC& operator=(const FontDC&) = delete;
  HDC dc() const { return dc_; }
  const TEXTMETRICW& metrics() const { return metrics_; }
  int width_of(const wchar_t* text) const {
    SIZE size{};
    GetTextExtentPoint32W(dc_, text, lstrlenW(text), &size);
    return size.cx;
  }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
  TEXTMETRICW metrics_{};
};

// How a control lays out its text: the room it leaves for it and whether the text wraps.
struct TextRoom {
  bool checked = false;  // false: the control shows no text of its own (edit, bitmap, owner-drawn, ...)
  int width = 0, height = 0;
  bool wraps = false, no_prefix = false;
};

TextRoom text_room(HWND control, const FontDC& font) {
  TextRoom room;
  RECT client{};
  GetClientRect(control, &client);
  room.width = client.right;
  room.height = client.bottom;
  const LONG style = style_of(control);
  const int dpi = screen_dpi();
  if (is_class(control, L"Static")) {
    const LONG kind = style & SS_TYPEMASK;
    room.checked = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_SIMPLE ||
                   kind == SS_LEFTNOWORDWRAP;
    room.wraps = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
    room.no_prefix = (style & SS_NOPREFIX) != 0;
  } else if (is_class(control, L"Button")) {
    const LONG kind = style & BS_TYPEMASK;
    if (kind == BS_OWNERDRAW || (style & (BS_BITMAP | BS_ICON))) return room;
    room.checked = true;
    room.wraps = (style & BS_MULTILINE) != 0;
    // A check box or radio button drawn as a push button has no box.
    switch ((style & BS_PUSHLIKE) ? BS_PUSHBUTTON : kind) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        // The raised edge on either side: a caption that reaches past it is cut.
        room.width -= 2 * GetSystemMetrics(SM_CXEDGE);
        break;
      case BS_GROUPBOX:
        // The caption starts a little way in from the frame's left end, and the frame goes on past it.
        room.width -= 2 * font.metrics().tmAveCharWidth;
        break;
      default:
        // Check boxes and radio buttons: the box (12 pixels at 96 dpi and its frame), then half a
        // digit's width of space before the text.
        room.width -= MulDiv(12, dpi, 96) + 1 + font.width_of(L"0") / 2;
        break;
    }
  }
  return room;
}

bool is_check_box(HWND control) {
  if (!is_class(control, L"Button")) return false;
  const LONG kind = style_of(control) & BS_TYPEMASK;
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
         kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

void check_text(HWND control, std::vector<std::string>& faults) {
  std::wstring text = text_of(control);
  if (text.empty()) {
    // A check box without a text still shows its whole box.
    RECT client{};
    GetClientRect(control, &client);
    const int box = MulDiv(12, screen_dpi(), 96) + 1;
    if (is_check_box(control) && (client.right < box || client.bottom < box)) {
      faults.push_back(describe(control) + ": its box needs " + std::to_string(box) + " x " + std::to_string(box) +
                       " pixels, the control leaves " + std::to_string(client.right) + " x " +
                       std::to_string(client.bottom));
    }
    return;
  }
  FontDC font(control);
  const TextRoom room = text_room(control, font);
  if (!room.checked) return;
  // Spaces at the end of a line that does not wrap show nothing (some captions pad with them); where
  // the text wraps they take room, and can push a word onto a line of its own.
  if (!room.wraps)
    while (!text.empty() && text.back() == L' ') text.pop_back();
  if (text.empty()) return;
  UINT flags = DT_CALCRECT | DT_EXPANDTABS | (room.no_prefix ? DT_NOPREFIX : 0);
  if (room.wraps) {
    flags |= DT_WORDBREAK;
  } else if (text.find(L'\n') == std::wstring::npos) {
    flags |= DT_SINGLELINE;
  }
  RECT need{0, 0, room.width > 0 ? room.width : 1, 0};
  DrawTextW(font.dc(), text.c_str(), -1, &need, flags);
  // The last glyph of a line may reach past its advance (TrueType faces at some sizes): that part
  // is cut too.
  ABC abc{};
  const int overhang = GetCharABCWidthsW(font.dc(), text.back(), text.back(), &abc) && abc.abcC < 0 ? -abc.abcC : 0;
  if (need.right + overhang > room.width || need.bottom > room.height) {
    faults.push_back(describe(control) + ": its text needs " + std::to_string(need.right + overhang) + " x " +
                     std::to_string(need.bottom) + " pixels, the control leaves " + std::to_string(room.width) +
                     " x " + std::to_string(room.height));
  }
}

std::vector<HWND> shown_children(HWND parent) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c)) children.push_back(c);
  return children;
}

// A control counts as drawn inside a group box when its middle lies in the box below the frame's
// top line; one that starts on that line (a switch in the caption) is part of the frame.
bool drawn_in(const RECT& control, const RECT& group, int caption_height) {
  const POINT middle{(control.left + control.right) / 2, (control.top + control.bottom) / 2};
  return PtInRect(&group, middle) && control.top >= group.top + caption_height / 2;
}

void check_children(HWND parent, std::vector<std::string>& faults) {
  const RECT area = client_on_screen(parent);
  const std::vector<HWND> children = shown_children(parent);
  std::vector<HWND> groups;
  for (HWND c : children)
    if (is_group_box(c)) groups.push_back(c);
  for (HWND c : children) {
    const RECT box = screen_rect(c);
    if (!inside(box, area)) {
      faults.push_back(describe(c) + ": " + rect_text(box) + " is not inside its parent's client area " +
                       rect_text(area));
    }
    for (HWND g : groups) {
      if (g == c) continue;
      const RECT frame = screen_rect(g);
      FontDC font(g);
      const int caption = font.metrics().tmHeight;
      if (!drawn_in(box, frame, caption)) continue;
      // Inside the frame's lines, and below the caption's.
      RECT room = frame;
      InflateRect(&room, -1, -1);
      room.top = frame.top + caption / 2 + 1;
      if (!inside(box, room)) {
        faults.push_back(describe(c) + ": " + rect_text(box) + " crosses the frame of the group " + describe(g) + " " +
                         rect_text(frame));
      }
    }
    check_text(c, faults);
    check_children(c, faults);
  }
}

}  // namespace

int screen_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// A window is laid out once it is shown and its thread answers: a dialog is shown after its
// initialisation, a form after it has made its controls.
static bool ready(HWND window) {
  return eventually([&] {
    DWORD_PTR answer = 0;
    return IsWindowVisible(window) && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &answer);
  });
}

// The resolution the test was started for (SUITE_TEST_DPI, set by the lane at the user's DPI).
static std::vector<std::string> dpi_faults() {
  const char* wanted = std::getenv("SUITE_TEST_DPI");
  if (!wanted || std::atoi(wanted) == screen_dpi()) return {};
  return {"the screen has " + std::to_string(screen_dpi()) + " dpi, not the " + wanted + " this test is for"};
}

std::vector<std::string> layout_faults(HWND window) {
  if (!IsWindow(window)) return {"no window to check"};
  if (!ready(window)) return {describe(window) + ": not shown and answering"};
  std::vector<std::string> faults = dpi_faults();
  check_children(window, faults);
  return faults;
}

std::string joined(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  return all;
}

std::vector<std::string> foreign_layout_faults(HWND window) {
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  if (!thread) return {"no window to check"};
  if (!ready(window)) return {describe(window) + ": not shown and answering"};
  const std::string probe_path = out_path("tools\\tests\\layout_probe.dll");
  HMODULE probe = LoadLibraryA(probe_path.c_str());
  if (!probe) return {"cannot load " + probe_path};
  auto hook_proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(probe, "layout_probe_hook")));
  HHOOK hook = hook_proc ? SetWindowsHookExA(WH_GETMESSAGE, hook_proc, probe, thread) : nullptr;
  std::vector<std::string> faults;
  if (!hook) {
    faults.push_back("cannot hook the thread of the window");
  } else {
    // The probe writes its findings into a file named after the cookie, and renames it into place
    // once complete.
    static int calls = 0;
    const WPARAM cookie = (GetCurrentProcessId() << 8) + static_cast<WPARAM>(++calls);
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string result = std::string(tmp) + "suite_layout_" + std::to_string(cookie) + ".txt";
    PostMessageW(window, RegisterWindowMessageW(L"suite layout check"), cookie, 0);
    if (!eventually([&] { return file_exists(result); })) {
      faults.push_back("the window's process did not run the check");
    } else {
      const std::string lines = read_file(result);
      DeleteFileA(result.c_str());
      size_t start = 0;
      for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
        faults.push_back(lines.substr(start, end - start));
    }
    UnhookWindowsHookEx(hook);
  }
  FreeLibrary(probe);
  return faults;
}

}  // namespace wine_test
