#pragma once
// What both vis_glaze Wine tests need beside tests/wine_support: window rectangles, settings file
// values, and the windows (property sheet, dialogs) the plug-in opens in a given process.
#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <string>

#include "tests/wine_support/wine_support.h"

namespace glaze_test {

inline RECT rect_of(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}
inline int height_of(HWND w) {
  const RECT r = rect_of(w);
  return r.bottom - r.top;
}

inline std::string read_ini(const std::string& path, const char* section, const char* key) {
  char buf[256] = {};
  GetPrivateProfileStringA(section, key, "", buf, sizeof buf, path.c_str());
  return buf;
}

// The titles of the two modules' property sheets.
constexpr const char* kMonoSheetTitle = "Vizozir Idovuvuz Arazezoz";
constexpr const char* kStereoSheetTitle = "Zazorar Oduder Edazirud Oruvadov";

// A visible top-level window of process `pid` whose title holds one of `texts`; null when none
// appears within the patience bound.
struct TitleSearch {
  DWORD pid;
  std::initializer_list<const char*> texts;
  HWND found;
};
inline BOOL CALLBACK visit_titled(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<TitleSearch*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != s->pid || !IsWindowVisible(w)) return TRUE;
  const std::string title = wine_test::window_text(w);
  for (const char* t : s->texts)
    if (title.find(t) != std::string::npos) {
      s->found = w;
      return FALSE;
    }
  return TRUE;
}
inline HWND wait_for_titled(DWORD pid, std::initializer_list<const char*> texts) {
  TitleSearch s{pid, texts, nullptr};
  wine_test::eventually([&] {
    EnumWindows(visit_titled, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
  });
  return s.found;
}
inline HWND wait_for_sheet(DWORD pid) { return wait_for_titled(pid, {kMonoSheetTitle, kStereoSheetTitle}); }

// The page of the sheet now shown.
inline HWND current_page(HWND sheet) {
  LRESULT page = 0;
  wine_test::send_message(sheet, PSM_GETCURRENTPAGEHWND, 0, 0, &page);
  return reinterpret_cast<HWND>(page);
}

// Whether a window and every window inside it have been drawn (none waits for a repaint).
inline BOOL CALLBACK find_unpainted(HWND w, LPARAM found) {
  if (!GetUpdateRect(w, nullptr, FALSE)) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}
inline bool fully_painted(HWND w) {
  bool unpainted = false;
  find_unpainted(w, reinterpret_cast<LPARAM>(&unpainted));
  if (!unpainted) EnumChildWindows(w, find_unpainted, reinterpret_cast<LPARAM>(&unpainted));
  return !unpainted;
}

// Presses a button of the sheet (PSBTN_OK, PSBTN_CANCEL) as a click does: through the sheet's
// queue. A modal sheet's loop looks whether the sheet has ended only after it has taken a message
// from that queue; a press sent straight to an idle sheet ends it without waking that loop, and
// the sheet stays on the screen until something else happens to arrive.
inline void press_sheet_button(HWND sheet, int button) { PostMessageA(sheet, PSM_PRESSBUTTON, button, 0); }

// Moves a trackbar of a page and tells the page, as a drag to that position ends.
inline void drag_trackbar(HWND page, int id, int position) {
  HWND bar = GetDlgItem(page, id);
  SendMessageA(bar, TBM_SETPOS, TRUE, position);
  SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(bar));
}

}  // namespace glaze_test
