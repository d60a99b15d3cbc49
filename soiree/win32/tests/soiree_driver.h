#pragma once
// Finding soiree's windows from another process: the Wine test and the demo driver.
#include <windows.h>

#include <string>

#include "common/pcm_wav.h"
#include "soiree/win32/resource.h"
#include "tests/wine_support/wine_support.h"
#include "win32common/wide_text.h"

namespace soiree_driver {

// A mono 8 kHz song of `tenths` tenths of a second, a saw wave of period `pitch` samples.
inline PcmClip song(int tenths, int pitch = 40) {
  PcmClip c;
  c.sample_rate = 8000;
  c.channels = 1;
  for (int i = 0; i < tenths * c.sample_rate / 10; ++i)
    c.samples.push_back(static_cast<int16_t>((i % pitch) * (12000 / pitch) - 6000));
  return c;
}

struct FindBox {
  DWORD pid;
  std::string text;
  HWND found = nullptr;
};

// How long one look at a control's text may wait. The search runs again and again while a box
// closes and the next opens: a control of the box just answered can go between its listing and
// the question, and Wine then leaves the question unanswered for the whole time it may wait.
constexpr DWORD kGlanceMs = 5000;

inline BOOL CALLBACK find_box_child(HWND child, LPARAM p) {
  auto* f = reinterpret_cast<FindBox*>(p);
  wchar_t wide[2048];
  LRESULT n = 0;
  if (!wine_test::send_message(child, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(wide), &n, kGlanceMs) || n <= 0)
    return TRUE;
  if (narrow_utf8(std::wstring(wide, static_cast<size_t>(n))).find(f->text) != std::string::npos) {
    f->found = GetParent(child);
    return FALSE;
  }
  return TRUE;
}

inline BOOL CALLBACK find_box_top(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<FindBox*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (pid == f->pid && std::string(cls) == "#32770" && IsWindowVisible(w)) EnumChildWindows(w, find_box_child, p);
  return f->found ? FALSE : TRUE;
}

// A message box (or dialog) of the process showing `text`.
inline HWND find_box(DWORD pid, const std::string& text) {
  FindBox f{pid, text};
  EnumWindows(find_box_top, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// Null when no such box came in `timeout_ms`.
inline HWND wait_box(DWORD pid, const std::string& text, DWORD timeout_ms = wine_test::kPatienceMs) {
  HWND box = nullptr;
  wine_test::eventually([&] { return (box = find_box(pid, text)) != nullptr; }, timeout_ms);
  return box;
}

// Answers a message box the way its button would.
inline void answer(HWND box, int id) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

struct FindMain {
  DWORD pid;
  HWND found = nullptr;
};
inline BOOL CALLBACK find_main(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<FindMain*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == f->pid && GetDlgItem(w, IDC_PARTY_MAIN)) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}
// The main window of the process (the one with the party buttons); null when it has none yet.
inline HWND main_window_of(DWORD pid) {
  FindMain f{pid};
  EnumWindows(find_main, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

}  // namespace soiree_driver
