#pragma once
// What the configuration sheet's pages share: each page's dialog procedure and the refill run
// when it becomes the current page (one file a page, listed below), and the small control
// helpers they all use. The sheet itself, its keyboard hook and its lifetime: config_sheet.cpp.
#include <windows.h>

#include <cstdint>
#include <string>

#include "glaze_shell.h"
#include "win32common/check_box.h"

inline Analyzer& A() { return glaze().analyzer; }
inline AnalyzerSettings& S() { return glaze().analyzer.settings(); }

inline void set_number(HWND dialog, int id, int value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE); }
// The red, green and blue of a 0xRRGGBB colour, each shown in its control by `show`.
inline void show_rgb(HWND dialog, const int (&ids)[3], uint32_t rgb, void (*show)(HWND, int, int)) {
  for (int k = 0; k < 3; ++k) show(dialog, ids[k], static_cast<int>((rgb >> (16 - 8 * k)) & 0xFF));
}
// NT does not repaint a picture control whose bitmap's bits changed.
inline void after_bitmap_change(HWND page) {
  if (glaze().nt) InvalidateRect(page, nullptr, FALSE);
}

// analyzer_page.cpp
INT_PTR analyzer_page(HWND d, UINT msg, WPARAM wp, LPARAM lp);
void analyzer_fill(HWND d);
// level_page.cpp
INT_PTR level_page(HWND d, UINT msg, WPARAM wp, LPARAM lp);
void level_refill(HWND d);
// button_pages.cpp: the Style and Stereo pages, buttons only
INT_PTR style_page(HWND d, UINT msg, WPARAM wp, LPARAM lp);
void style_fill(HWND d);
INT_PTR stereo_page(HWND d, UINT msg, WPARAM wp, LPARAM lp);
void stereo_fill(HWND d);
// colour_page.cpp
INT_PTR colour_page(HWND d, UINT msg, WPARAM wp, LPARAM lp);
void colour_draw(HWND d);
// profiles_page.cpp, with the profile names in a list box or a combo box, which the profiles
// dialog (profiles_dialog.cpp) shows too
INT_PTR profiles_page(HWND d, UINT msg, WPARAM wp, LPARAM lp);
// An entry of a list box or of a combo box's list, by that control's two messages.
std::string entry_text(HWND control, int index, UINT length_message, UINT text_message);
// The control's entries become the listed profiles (`reset`, `add`: its two messages).
void fill_profile_list(HWND list, UINT reset, UINT add);
