// The Colour Factory page: the bar, peak and flash colour ramps, the border colours and the
// selected colour, with the system colour dialog.
#include "sheet_pages.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "resource.h"
#include "vis_glaze/colour_factory.h"
#include "win32common/gdi.h"
#include "win32common/picture.h"
#include "win32common/proc_address.h"
#include "win32common/slider.h"

namespace {

// The colour dialog's library (and the shell libraries it brings) is loaded only while the dialog
// is open: the player's process is 32-bit and may be short of address space, and the plug-in
// would otherwise hold tens of megabytes of it for a dialog rarely opened.
BOOL choose_colour(CHOOSECOLORA& cc) {
  HMODULE library = LoadLibraryA("comdlg32.dll");
  if (!library) return FALSE;
  using ChooseColorFn = BOOL(WINAPI*)(CHOOSECOLORA*);
  const auto choose = proc_address<ChooseColorFn>(library, "ChooseColorA");
  // If the function can't be found the result is the same as Cancel, so the caller keeps its
  // colour.
  const BOOL ok = choose ? choose(&cc) : FALSE;
  FreeLibrary(library);
  return ok;
}

// Kept in one global, so the chosen ramp, indices and colours outlast the sheet and colour_init
// shows them again. The pictures do not: they are made at WM_INITDIALOG and destroyed at
// WM_DESTROY.
struct ColourPage {
  int ramp = 0;  // 0 bars, 1 peak, 2 flash
  // Indices into the 256-entry ramp, not pixel positions. Nothing keeps left above right.
  int left = 255, right = 0;
  uint32_t colour = 0;  // selected colour, 0x00RRGGBB
  // Index into border_colours: 0 outer, 1 middle, 2 inner.
  int border = 0;
  // The dialog writes the user's custom colours back here, so they are still there at the next
  // opening.
  COLORREF custom[16] = {};
  Picture ramp_bitmap, left_swatch, right_swatch, current, border_swatch;
};
ColourPage g_colour;

ColourRamp& edited_ramp() {
  ProfileTables& t = A().tables();
  // Returns a reference into the live tables, so writing through it changes what the analyzer
  // uses; the writers here do so on the analyzer's thread.
  return g_colour.ramp == 1 ? t.peak_ramp : (g_colour.ramp == 2 ? t.flash_ramp : t.bar_ramp);
}

void show_swatch(HWND d, Picture& p, int id, uint32_t rgb) {
  p.fill(rgb & 0xFFFFFF);
  p.show(d, id);
}

void colour_selected_follows(HWND d) {
  // Brings sliders, numbers and swatch into line with the selected colour. It is called after each
  // change to that colour.
  const uint32_t c = g_colour.colour;
  show_rgb(d, {IDC_RED, IDC_GREEN, IDC_BLUE}, c, set_slider_position);
  show_rgb(d, {IDC_RED_LABEL, IDC_GREEN_LABEL, IDC_BLUE_LABEL}, c, set_number);
  show_swatch(d, g_colour.current, IDC_CURRENT, c);
  after_bitmap_change(d);
}

void colour_init(HWND d) {
  // One row for each of the 256 ramp entries, 20 pixels wide; colour_draw relies on both figures.
  g_colour.ramp_bitmap.create(20, 256);
  g_colour.left_swatch.create(20, 20);
  g_colour.right_swatch.create(20, 20);
  g_colour.current.create(20, 20);
  g_colour.border_swatch.create(20, 20);
  // Positions run opposite to ramp indices, since entry 255 is drawn at the top: left 255 gives
  // position 0.
  setup_slider(d, IDC_LEFT_INDEX, SliderRange{0, 255, 1, 16}, 255 - g_colour.left);
  setup_slider(d, IDC_RIGHT_INDEX, SliderRange{0, 255, 1, 16}, 255 - g_colour.right);
  for (int id : {IDC_RED, IDC_GREEN, IDC_BLUE}) setup_slider(d, id, SliderRange{0, 255, 1, 16}, 0);
  // The index trackbars span the ramp bitmap.
  for (int id : {IDC_LEFT_INDEX, IDC_RIGHT_INDEX}) {
    HWND t = GetDlgItem(d, id);
    RECT r{};
    GetWindowRect(t, &r);
    // Turns the two corners from screen to page coordinates, which MoveWindow expects for a child.
    // Only the height is then changed.
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(t, r.left, r.top, r.right - r.left, 274, TRUE);
  }
  check(d, g_colour.ramp == 1 ? IDC_SET_PEAK : (g_colour.ramp == 2 ? IDC_SET_FLASH : IDC_SET_BARS), true);
  check(d, g_colour.border == 1 ? IDC_BORDER_MIDDLE : (g_colour.border == 2 ? IDC_BORDER_INNER : IDC_BORDER_OUTER), true);
  colour_selected_follows(d);
}

void guess_colours() {
  HWND player = glaze().parent ? glaze().parent : nullptr;
  if (!player) return;
  RECT rc{};
  GetClientRect(player, &rc);
  // A client rectangle starts at 0,0, so right and bottom are the width and height.
  const GuessPoints p = guess_points(rc.right, rc.bottom, A().random());
  WindowDC dc(player);
  if (!dc) return;
  for (int i = 0; i < 3; ++i) {
    const COLORREF c = GetPixel(dc, p.x[i], p.y);
    // GetPixel returns CLR_INVALID for a point it can't read; that border then keeps its old
    // colour.
    if (c != CLR_INVALID) S().border_colours[i] = static_cast<int32_t>(swap_red_blue(c));
  }
}

void colour_command(HWND d, int id) {
  ColourPage& c = g_colour;
  switch (id) {
    case IDC_SET_BARS: case IDC_SET_PEAK: case IDC_SET_FLASH:
      if (checked(d, id)) c.ramp = id == IDC_SET_PEAK ? 1 : (id == IDC_SET_FLASH ? 2 : 0);
      break;
    case IDC_GET_LEFT: case IDC_GET_RIGHT:
      // "Get" is seen from the ramp: the entry takes the selected colour. "Put" goes the other
      // way, from the entry to the selected colour.
      on_analyzer_thread([&] { edited_ramp()[id == IDC_GET_LEFT ? c.left : c.right] = c.colour; });
      break;
    case IDC_PUT_LEFT: case IDC_PUT_RIGHT:
      c.colour = edited_ramp()[id == IDC_PUT_LEFT ? c.left : c.right] & 0xFFFFFF;
      colour_selected_follows(d);
      break;
    case IDC_FADE: on_analyzer_thread([&] { fade_ramp(edited_ramp(), c.left, c.right); }); break;
    case IDC_TOTAL_RANDOM: on_analyzer_thread([&] { total_random_ramp(edited_ramp(), A().random()); }); break;
    case IDC_PICK: {
      CHOOSECOLORA cc{};
      cc.lStructSize = sizeof cc;
      // CC_RGBINIT makes the dialog open on this colour, which must be in GDI's byte order.
      cc.rgbResult = swap_red_blue(c.colour);
      cc.lpCustColors = c.custom;
      cc.Flags = CC_FULLOPEN | CC_RGBINIT;
      HWND sheet = glaze().sheet;
      // The sheet is hidden while the dialog is open and shown again whether or not a colour was
      // chosen.
      if (sheet) ShowWindow(sheet, SW_HIDE);
      const BOOL ok = choose_colour(cc);
      if (sheet) ShowWindow(sheet, SW_SHOW);
      if (ok) {
        c.colour = swap_red_blue(cc.rgbResult);
        colour_selected_follows(d);
      }
      break;
    }
    case IDC_BORDER_OUTER: case IDC_BORDER_MIDDLE: case IDC_BORDER_INNER:
      if (checked(d, id)) c.border = id == IDC_BORDER_MIDDLE ? 1 : (id == IDC_BORDER_INNER ? 2 : 0);
      break;
    case IDC_BORDER_GET:
      on_analyzer_thread([&] { S().border_colours[c.border] = static_cast<int32_t>(c.colour); });
      repaint_analyzer();
      break;
    case IDC_BORDER_PUT:
      c.colour = static_cast<uint32_t>(S().border_colours[c.border]) & 0xFFFFFF;
      colour_selected_follows(d);
      break;
    case IDC_GUESS:
      on_analyzer_thread([] { guess_colours(); });
      repaint_analyzer();
      break;
    // An unknown control returns before the redraw; the handled ones break and end in colour_draw.
    default: return;
  }
  colour_draw(d);
}

void colour_scrolled(HWND d, int id) {
  const int pos = slider_position(d, id);
  switch (id) {
    // Undoes the reversal made in colour_init: position 0 is entry 255, and position 255 is entry
    // 0.
    case IDC_LEFT_INDEX: g_colour.left = 255 - pos; colour_draw(d); break;
    case IDC_RIGHT_INDEX: g_colour.right = 255 - pos; colour_draw(d); break;
    case IDC_RED: case IDC_GREEN: case IDC_BLUE:
      // The colour is rebuilt from all three sliders, whichever moved: red 255, green 128 and blue
      // 0 give 0xFF8000.
      g_colour.colour = (static_cast<uint32_t>(slider_position(d, IDC_RED)) << 16) |
                        (static_cast<uint32_t>(slider_position(d, IDC_GREEN)) << 8) |
                        static_cast<uint32_t>(slider_position(d, IDC_BLUE));
      colour_selected_follows(d);
      break;
    default: break;
  }
}

}  // namespace

void colour_draw(HWND d) {
  const ColourRamp& r = edited_ramp();
  Picture& rb = g_colour.ramp_bitmap;
  // Entry i fills row 255 - i. Entry 255 covers pixels 0 to 19 at the top, and entry 0 covers 5100
  // to 5119 at the bottom. Without a bitmap the fill is skipped.
  if (rb.bits)
    for (int i = 0; i < 256; ++i) std::fill(rb.bits + (255 - i) * 20, rb.bits + (256 - i) * 20, r[i] & 0xFFFFFF);
  rb.show(d, IDC_RAMP);
  // Both indices stay within 0 to 255 because they come from sliders with that range.
  const uint32_t l = r[g_colour.left], rr = r[g_colour.right];
  show_swatch(d, g_colour.left_swatch, IDC_LEFT_SWATCH, l);
  show_swatch(d, g_colour.right_swatch, IDC_RIGHT_SWATCH, rr);
  set_number(d, IDC_LEFT_LABEL, g_colour.left);
  set_number(d, IDC_RIGHT_LABEL, g_colour.right);
  show_rgb(d, {IDC_LEFT_R, IDC_LEFT_G, IDC_LEFT_B}, l, set_number);
  show_rgb(d, {IDC_RIGHT_R, IDC_RIGHT_G, IDC_RIGHT_B}, rr, set_number);
  show_swatch(d, g_colour.border_swatch, IDC_BORDER_SWATCH,
              static_cast<uint32_t>(S().border_colours[g_colour.border]));
  after_bitmap_change(d);
}

INT_PTR colour_page(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      colour_init(d);
      colour_draw(d);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) colour_command(d, LOWORD(wp));
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // For a trackbar lp holds its window handle; it is zero for a window's own scroll bar, which
      // has no control id to look up.
      if (lp) colour_scrolled(d, GetDlgCtrlID(reinterpret_cast<HWND>(lp)));
      return TRUE;
    case WM_DESTROY:
      for (Picture* p : {&g_colour.ramp_bitmap, &g_colour.left_swatch, &g_colour.right_swatch, &g_colour.current,
                         &g_colour.border_swatch})
        p->destroy();
      return FALSE;
    default: return FALSE;
  }
}
