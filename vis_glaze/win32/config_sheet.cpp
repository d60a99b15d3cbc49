// The configuration property sheet, its pages, and the profiles dialog.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "glaze_shell.h"
#include "resource.h"
#include "vis_glaze/colour_factory.h"
#include "win32common/entry_guard.h"
#include "win32common/gdi.h"
#include "win32common/proc_address.h"
#include "win32common/slider.h"

namespace {

Analyzer& A() { return glaze().analyzer; }
AnalyzerSettings& S() { return glaze().analyzer.settings(); }

void set_number(HWND dialog, int id, int value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE); }
bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// The red, green and blue of a 0xRRGGBB colour, each shown in its control by `show`.
void show_rgb(HWND dialog, const int (&ids)[3], uint32_t rgb, void (*show)(HWND, int, int)) {
  for (int k = 0; k < 3; ++k) show(dialog, ids[k], static_cast<int>((rgb >> (16 - 8 * k)) & 0xFF));
}

// The colour dialog's library (and the shell libraries it brings) is loaded only while the dialog
// is open: the player's process is 32-bit and may be short of address space, and the plug-in
// would otherwise hold tens of megabytes of it for a dialog rarely opened.
BOOL choose_colour(CHOOSECOLORA& cc) {
  HMODULE library = LoadLibraryA("comdlg32.dll");
  if (!library) return FALSE;
  using ChooseColorFn = BOOL(WINAPI*)(CHOOSECOLORA*);
  const auto choose = proc_address<ChooseColorFn>(library, "ChooseColorA");
  const BOOL ok = choose ? choose(&cc) : FALSE;
  FreeLibrary(library);
  return ok;
}

// Pages share this bookkeeping: the sheet handle, the end of a modeless sheet, NT repaints.
void page_created(HWND page) {
  if (!glaze().sheet) glaze().sheet = GetParent(page);
}
void page_destroyed() {
  glaze().sheet = nullptr;
  stop_sheet_keys();
}

// A modeless sheet lives on the thread that called the configuration entry, whose message loop is
// the player's: it does not pass the sheet's keys through the dialog manager. This hook does, so
// Tab, the arrows, Enter, Escape and the mnemonics work as in any dialog; a key it has handled
// reaches the loop as a null message.
GLAZE_REALIGN LRESULT CALLBACK sheet_keys_hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(lp);
    HWND sheet = glaze().sheet;
    if (sheet && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
        (msg->hwnd == sheet || IsChild(sheet, msg->hwnd)) && PropSheet_IsDialogMessage(sheet, msg)) {
      *msg = MSG{};
      msg->message = WM_NULL;
    }
  }
  return CallNextHookEx(glaze().sheet_keys, code, wp, lp);
}

void start_sheet_keys() {
  stop_sheet_keys();
  glaze().sheet_keys = SetWindowsHookExA(WH_GETMESSAGE, sheet_keys_hook, nullptr, GetCurrentThreadId());
}
void after_bitmap_change(HWND page) {
  if (glaze().nt) InvalidateRect(page, nullptr, FALSE);
}

// A 32-bit top-down DIB section for a static picture control.
struct Picture {
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;
  int width = 0, height = 0;
  void create(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    width = w;
    height = h;
  }
  void show(HWND dialog, int id) const {
    if (!bitmap) return;
    GdiFlush();
    SendDlgItemMessageA(dialog, id, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    InvalidateRect(GetDlgItem(dialog, id), nullptr, FALSE);
  }
  void fill(uint32_t rgb) {
    if (bits) std::fill(bits, bits + width * height, rgb);
  }
  void destroy() {
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
    bits = nullptr;
  }
};

// Ends a modeless sheet from its own thread once OK or Cancel has been handled.
void end_sheet_later(HWND page) {
  if (glaze().sheet_modeless) PostMessageA(page, kMsgCloseSheet, 0, 0);
}

// ================================================================ Analyzer page

void analyzer_labels(HWND d) {
  const AnalyzerSettings& s = S();
  set_number(d, IDC_FALLOFF_LABEL, s.falloff);
  set_number(d, IDC_PEAKCHANGE_LABEL, s.peak_change);
  set_number(d, IDC_HIGH_LABEL, bin_hertz(s.high_frequency));
  set_number(d, IDC_LOW_LABEL, bin_hertz(s.low_frequency));
  set_number(d, IDC_HEIGHT_LABEL, s.window_height);
}

void analyzer_fill(HWND d) {
  using A = AnalyzerSettings;
  const AnalyzerSettings& s = S();
  // The frequency trackbars both span every bin; moving one onto the other pushes it back.
  constexpr SettingRange kBins{"", nullptr, 0, 0, kSpectrumBins - 1};
  struct Bar {
    int id;
    const SettingRange& range;
    int ticks, value;
  };
  const Bar bars[] = {
      {IDC_FALLOFF, setting_range(&A::falloff), 5, s.falloff},
      {IDC_PEAKCHANGE, setting_range(&A::peak_change), 10, s.peak_change},
      {IDC_HIGH, kBins, 10, s.high_frequency},
      {IDC_LOW, kBins, 10, s.low_frequency},
      {IDC_BARWIDTH, setting_range(&A::bar_width), 1, s.bar_width},
      {IDC_XSPACING, setting_range(&A::x_spacing), 1, s.x_spacing},
      {IDC_YSPACING, setting_range(&A::y_spacing), 1, s.y_spacing},
      {IDC_HEIGHT, setting_range(&A::window_height), 10, s.window_height},
  };
  for (const Bar& b : bars) {
    setup_slider(d, b.id, SliderRange{b.range.lo, b.range.hi, 1, b.ticks}, b.value);
    SendDlgItemMessageA(d, b.id, TBM_SETTICFREQ, static_cast<WPARAM>(b.ticks), 0);
  }
  analyzer_labels(d);
}

void analyzer_scrolled(HWND d, int id) {
  const int falloff = slider_position(d, IDC_FALLOFF), bar_width = slider_position(d, IDC_BARWIDTH);
  const int xs = slider_position(d, IDC_XSPACING), ys = slider_position(d, IDC_YSPACING);
  const int pos = slider_position(d, id);
  int moved_back = -1;
  bool height = false;
  on_analyzer_thread([&] {
    AnalyzerSettings& s = S();
    s.falloff = falloff;
    s.bar_width = bar_width;
    s.x_spacing = xs;
    s.y_spacing = ys;
    switch (id) {
      case IDC_PEAKCHANGE:
        s.peak_change = pos;
        A().lower_peak_counters(pos);
        break;
      case IDC_HIGH:
        s.high_frequency = pos;
        if (s.low_frequency >= s.high_frequency) moved_back = s.high_frequency = s.low_frequency + 1;
        break;
      case IDC_LOW:
        s.low_frequency = pos;
        if (s.low_frequency >= s.high_frequency) moved_back = s.low_frequency = s.high_frequency - 1;
        break;
      case IDC_HEIGHT:
        s.window_height = pos;
        height = true;
        break;
      default: break;
    }
  });
  if (moved_back >= 0) set_slider_position(d, id, moved_back);
  if (height) resize_for_height();
  run_geometry_update();
  analyzer_labels(d);
}

INT_PTR analyzer_page(HWND d, UINT msg, WPARAM, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      glaze().sheet_page = d;
      analyzer_fill(d);
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (lp) analyzer_scrolled(d, GetDlgCtrlID(reinterpret_cast<HWND>(lp)));
      return TRUE;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(lp);
      if (n->code == PSN_APPLY) {
        show_profile_error(save_named_profile(kCurrentSettings));
      } else if (n->code == PSN_RESET) {
        show_profile_error(load_named_profile(kCurrentSettings));
      }
      return FALSE;
    }
    case WM_DESTROY: glaze().sheet_page = nullptr; return FALSE;
    default: return FALSE;
  }
}

// ================================================================ Level Function page

struct LevelPage {
  bool flash = false;  // the edited table: bar level table or flash level table
  LevelFunction function = LevelFunction::Log10;
  Picture graph;
};
LevelPage g_level;

constexpr int kFunctionIds[kLevelFunctionCount] = {IDC_FN_LINEAR, IDC_FN_NATURAL, IDC_FN_LOG10, IDC_FN_LOG20,
                                                   IDC_FN_LOG30,  IDC_FN_LOG100,  IDC_FN_SINE,  IDC_FN_SQRT,
                                                   IDC_FN_INVERSE, IDC_FN_SQUARED};

LevelTable& edited_table() { return g_level.flash ? A().tables().flash_level : A().tables().bar_level; }

void draw_graph(HWND d) {
  Picture& p = g_level.graph;
  if (!p.bits) return;
  p.fill(0);
  const LevelTable& t = edited_table();
  for (int i = 0; i < 256; ++i) p.bits[(255 - clamp_level(t[i])) * 256 + i] = 0xFFFFFF;
  p.show(d, IDC_GRAPH);
  after_bitmap_change(d);
}

void level_fill(HWND d, bool first) {
  if (first) {
    check(d, g_level.flash ? IDC_ELEMENT_FLASH : IDC_ELEMENT_BARS, true);
    check(d, kFunctionIds[static_cast<int>(g_level.function)], true);
  }
  check(d, IDC_BASE_AVERAGE, S().level_base == 1);
  check(d, IDC_BASE_UNION, S().level_base != 1);
  draw_graph(d);
}

void level_refill(HWND d) { level_fill(d, false); }

INT_PTR level_page(HWND d, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      g_level.graph.create(256, 256);
      level_fill(d, true);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      for (int f = 0; f < kLevelFunctionCount; ++f)
        if (id == kFunctionIds[f] && checked(d, id)) g_level.function = static_cast<LevelFunction>(f);
      switch (id) {
        case IDC_ELEMENT_BARS:
        case IDC_ELEMENT_FLASH:
          if (checked(d, id)) {
            g_level.flash = id == IDC_ELEMENT_FLASH;
            draw_graph(d);
          }
          break;
        case IDC_SET:
        case IDC_ADD:
        case IDC_AVERAGE:
          on_analyzer_thread([&] {
            if (id == IDC_SET) level_set(edited_table(), g_level.function);
            else if (id == IDC_ADD) level_add(edited_table(), g_level.function);
            else level_average(edited_table(), g_level.function);
          });
          draw_graph(d);
          break;
        case IDC_BASE_AVERAGE:
        case IDC_BASE_UNION:
          if (checked(d, id)) {
            on_analyzer_thread([&] { S().level_base = id == IDC_BASE_AVERAGE ? 1 : 0; });
            run_geometry_update();
          }
          break;
        default: break;
      }
      return TRUE;
    }
    case WM_DESTROY: g_level.graph.destroy(); return FALSE;
    default: return FALSE;
  }
}

// ================================================================ Style page

struct RadioGroup {
  std::initializer_list<std::pair<int, int>> buttons;  // control, setting value
};
const std::pair<int, int> kBarButtons[] = {{IDC_BAR_CLASSIC, 0}, {IDC_BAR_FIRE, 1}, {IDC_BAR_SOLID, 2},
                                           {IDC_BAR_WINAMPFIRE, 3}, {IDC_BAR_ELEVATOR, 4}};
const std::pair<int, int> kBackButtons[] = {{IDC_BACK_BLACK, 0}, {IDC_BACK_FLASH, 1}, {IDC_BACK_SOLID, 2},
                                            {IDC_BACK_GRID, 3}, {IDC_BACK_FLASHGRID, 4}};
const std::pair<int, int> kPeakButtons[] = {{IDC_PEAK_FADE, 0}, {IDC_PEAK_LEVEL, 1}, {IDC_PEAK_LEVELFADE, 2}};
const std::pair<int, int> kMotionButtons[] = {{IDC_MOTION_NORMAL, 0}, {IDC_MOTION_FALL, 1},
                                              {IDC_MOTION_RISE, 2},   {IDC_MOTION_FALLRISE, 3},
                                              {IDC_MOTION_RISEFALL, 4}, {IDC_MOTION_SPARKS, 5}};
const std::pair<int, int> kAttachButtons[] = {{IDC_ATTACH_WINAMP, 0}, {IDC_ATTACH_SCREEN, 1}, {IDC_ATTACH_NOTHING, 2}};
const std::pair<int, int> kLocationButtons[] = {{IDC_LOC_TOP, 1}, {IDC_LOC_BOTTOM, 0}};
const std::pair<int, int> kEffectButtons[] = {{IDC_FX_NONE, 0},         {IDC_FX_MIRROR, 1}, {IDC_FX_REFLECTION, 2},
                                              {IDC_FX_SHADOW, 3},       {IDC_FX_DOUBLESHADOW, 4},
                                              {IDC_FX_SMOKE, 5},        {IDC_FX_WAVES, 6},
                                              {IDC_FX_FADESHADOW, 7}};

template <size_t N>
void show_group(HWND d, const std::pair<int, int> (&group)[N], int value) {
  for (const auto& b : group) check(d, b.first, false);
  for (const auto& b : group)
    if (b.second == value) check(d, b.first, true);
}

template <size_t N>
int value_of(const std::pair<int, int> (&group)[N], int id) {
  for (const auto& b : group)
    if (b.first == id) return b.second;
  return -1;
}

void style_fill(HWND d) {
  const AnalyzerSettings& s = S();
  show_group(d, kBarButtons, A().bar_style());
  show_group(d, kBackButtons, s.background);
  show_group(d, kPeakButtons, A().peak_style());
  show_group(d, kMotionButtons, s.peak_effect);
  show_group(d, kAttachButtons, s.attach_to);
  show_group(d, kLocationButtons, s.location);
  show_group(d, kEffectButtons, s.effect);
}

void style_clicked(HWND d, int id) {
  if (id == IDC_BAR_RANDOM) {
    for (const auto& b : kBarButtons) check(d, b.first, false);
    on_analyzer_thread([] { A().random_column_tables(); });
    return;
  }
  if (!checked(d, id)) return;
  int v;
  if ((v = value_of(kBarButtons, id)) >= 0) {
    on_analyzer_thread([&] {
      S().bar_colour_style = v;
      A().reselect_routines();
      A().rebuild_column_tables();
    });
  } else if ((v = value_of(kBackButtons, id)) >= 0) {
    on_analyzer_thread([&] {
      A().clear_buffer();
      S().background = v;
    });
    run_geometry_update();
  } else if ((v = value_of(kPeakButtons, id)) >= 0) {
    on_analyzer_thread([&] {
      S().peak_colour_style = v;
      A().reselect_routines();
      A().rebuild_peak_tables();
    });
  } else if ((v = value_of(kMotionButtons, id)) >= 0) {
    on_analyzer_thread([&] { S().peak_effect = v; });
    run_geometry_update();
    on_analyzer_thread([&] {
      A().reselect_routines();
      A().rebuild_peak_tables();
    });
  } else if ((v = value_of(kAttachButtons, id)) >= 0) {
    on_analyzer_thread([&] { S().attach_to = v; });
    run_geometry_update();
  } else if ((v = value_of(kLocationButtons, id)) >= 0) {
    on_analyzer_thread([&] { S().location = v; });
    run_geometry_update();
  } else if ((v = value_of(kEffectButtons, id)) >= 0) {
    on_analyzer_thread([&] {
      A().clear_buffer();
      S().effect = v;
    });
    run_geometry_update();
  }
}

// A page of buttons only: filled from the settings when made, then answering clicks.
template <void (*Fill)(HWND), void (*Clicked)(HWND, int)>
INT_PTR button_page(HWND d, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      Fill(d);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) Clicked(d, LOWORD(wp));
      return TRUE;
    default: return FALSE;
  }
}

// ================================================================ Colour Factory page

struct ColourPage {
  int ramp = 0;  // 0 bars, 1 peak, 2 flash
  int left = 255, right = 0;
  uint32_t colour = 0;  // selected colour, 0x00RRGGBB
  int border = 0;
  COLORREF custom[16] = {};
  Picture ramp_bitmap, left_swatch, right_swatch, current, border_swatch;
};
ColourPage g_colour;

ColourRamp& edited_ramp() {
  ProfileTables& t = A().tables();
  return g_colour.ramp == 1 ? t.peak_ramp : (g_colour.ramp == 2 ? t.flash_ramp : t.bar_ramp);
}

void show_swatch(HWND d, Picture& p, int id, uint32_t rgb) {
  p.fill(rgb & 0xFFFFFF);
  p.show(d, id);
}

void colour_draw(HWND d) {
  const ColourRamp& r = edited_ramp();
  Picture& rb = g_colour.ramp_bitmap;
  if (rb.bits)
    for (int i = 0; i < 256; ++i) std::fill(rb.bits + (255 - i) * 20, rb.bits + (256 - i) * 20, r[i] & 0xFFFFFF);
  rb.show(d, IDC_RAMP);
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

void colour_selected_follows(HWND d) {
  const uint32_t c = g_colour.colour;
  show_rgb(d, {IDC_RED, IDC_GREEN, IDC_BLUE}, c, set_slider_position);
  show_rgb(d, {IDC_RED_LABEL, IDC_GREEN_LABEL, IDC_BLUE_LABEL}, c, set_number);
  show_swatch(d, g_colour.current, IDC_CURRENT, c);
  after_bitmap_change(d);
}

void colour_init(HWND d) {
  g_colour.ramp_bitmap.create(20, 256);
  g_colour.left_swatch.create(20, 20);
  g_colour.right_swatch.create(20, 20);
  g_colour.current.create(20, 20);
  g_colour.border_swatch.create(20, 20);
  setup_slider(d, IDC_LEFT_INDEX, SliderRange{0, 255, 1, 16}, 255 - g_colour.left);
  setup_slider(d, IDC_RIGHT_INDEX, SliderRange{0, 255, 1, 16}, 255 - g_colour.right);
  for (int id : {IDC_RED, IDC_GREEN, IDC_BLUE}) setup_slider(d, id, SliderRange{0, 255, 1, 16}, 0);
  // The index trackbars span the ramp bitmap.
  for (int id : {IDC_LEFT_INDEX, IDC_RIGHT_INDEX}) {
    HWND t = GetDlgItem(d, id);
    RECT r{};
    GetWindowRect(t, &r);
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
  const GuessPoints p = guess_points(rc.right, rc.bottom, A().random());
  WindowDC dc(player);
  if (!dc) return;
  for (int i = 0; i < 3; ++i) {
    const COLORREF c = GetPixel(dc, p.x[i], p.y);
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
      cc.rgbResult = swap_red_blue(c.colour);
      cc.lpCustColors = c.custom;
      cc.Flags = CC_FULLOPEN | CC_RGBINIT;
      HWND sheet = glaze().sheet;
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
    default: return;
  }
  colour_draw(d);
}

void colour_scrolled(HWND d, int id) {
  const int pos = slider_position(d, id);
  switch (id) {
    case IDC_LEFT_INDEX: g_colour.left = 255 - pos; colour_draw(d); break;
    case IDC_RIGHT_INDEX: g_colour.right = 255 - pos; colour_draw(d); break;
    case IDC_RED: case IDC_GREEN: case IDC_BLUE:
      g_colour.colour = (static_cast<uint32_t>(slider_position(d, IDC_RED)) << 16) |
                        (static_cast<uint32_t>(slider_position(d, IDC_GREEN)) << 8) |
                        static_cast<uint32_t>(slider_position(d, IDC_BLUE));
      colour_selected_follows(d);
      break;
    default: break;
  }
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

// ================================================================ Stereo page

void stereo_fill(HWND d) {
  check(d, IDC_REVERSE_LEFT, S().reverse_left);
  check(d, IDC_REVERSE_RIGHT, S().reverse_right);
}

void stereo_clicked(HWND d, int id) {
  if (id != IDC_REVERSE_LEFT && id != IDC_REVERSE_RIGHT) return;
  const bool l = checked(d, IDC_REVERSE_LEFT), r = checked(d, IDC_REVERSE_RIGHT);
  on_analyzer_thread([&] {
    S().reverse_left = l;
    S().reverse_right = r;
  });
  run_geometry_update();
}

// ================================================================ Profiles page

// An entry of a list box or of a combo box's list, by that control's two messages.
std::string entry_text(HWND control, int index, UINT length_message, UINT text_message) {
  const LRESULT n = SendMessageA(control, length_message, static_cast<WPARAM>(index), 0);
  if (n < 0 || n > 1024) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(control, text_message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}
std::string list_text(HWND list, int index) { return entry_text(list, index, LB_GETTEXTLEN, LB_GETTEXT); }

void fill_profile_list(HWND list, UINT reset, UINT add) {
  SendMessageA(list, reset, 0, 0);
  for (const std::string& name : listed_profiles()) SendMessageA(list, add, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

INT_PTR profiles_page(HWND d, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      fill_profile_list(GetDlgItem(d, IDC_PROFILE_LIST), LB_RESETCONTENT, LB_ADDSTRING);
      return TRUE;
    case WM_PAINT: {
      // The list follows the files whenever the page is drawn; the selection stays.
      HWND list = GetDlgItem(d, IDC_PROFILE_LIST);
      const int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
      const std::string keep = sel >= 0 ? list_text(list, sel) : std::string();
      fill_profile_list(list, LB_RESETCONTENT, LB_ADDSTRING);
      if (!keep.empty()) SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(keep.c_str()));
      return FALSE;
    }
    case WM_SHOWWINDOW:
      show_profile_error(save_named_profile(kCurrentSettings));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_PROFILE_LIST && (HIWORD(wp) == LBN_SELCHANGE || HIWORD(wp) == LBN_DBLCLK)) {
        HWND list = GetDlgItem(d, IDC_PROFILE_LIST);
        const int anchor = static_cast<int>(SendMessageA(list, LB_GETANCHORINDEX, 0, 0));
        const int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
        const int item = sel >= 0 ? sel : anchor;
        if (item >= 0) show_profile_error(load_named_profile(list_text(list, item)));
      }
      return TRUE;
    default: return FALSE;
  }
}

// What every page does beside its own work: the sheet's bookkeeping, showing the settings again
// when it becomes the current page (another page may have changed them), and the end of a
// modeless sheet once OK or Cancel has been handled.
template <INT_PTR (*Page)(HWND, UINT, WPARAM, LPARAM), void (*Refill)(HWND) = nullptr>
GLAZE_REALIGN INT_PTR CALLBACK guarded_page(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  return guarded_value<INT_PTR>(FALSE, [&]() -> INT_PTR {
    switch (msg) {
      case WM_INITDIALOG: page_created(d); break;
      case kMsgCloseSheet: DestroyWindow(GetParent(d)); return TRUE;
      default: break;
    }
    const INT_PTR result = Page(d, msg, wp, lp);
    if (msg == WM_NOTIFY) {
      const UINT code = reinterpret_cast<const NMHDR*>(lp)->code;
      if (code == PSN_SETACTIVE && Refill) Refill(d);
      if (code == PSN_APPLY || code == PSN_RESET) end_sheet_later(d);
    }
    if (msg == WM_DESTROY) page_destroyed();
    return result;
  });
}

// ================================================================ Profiles dialog

std::string combo_text(HWND d) {
  char buf[64] = {};
  GetDlgItemTextA(d, IDC_PROFILE_COMBO, buf, sizeof buf);
  return buf;
}

std::string combo_item(HWND combo, int index) { return entry_text(combo, index, CB_GETLBTEXTLEN, CB_GETLBTEXT); }

// Exact (case-insensitive) entry, else the first beginning with the text; -1 when none.
int find_entry(HWND combo, const std::string& text, bool prefix_too) {
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (same_name_ignoring_case(combo_item(combo, i), text)) return i;
  if (!prefix_too) return -1;
  for (int i = 0; i < count; ++i) {
    const std::string item = combo_item(combo, i);
    if (item.size() >= text.size() && same_name_ignoring_case(item.substr(0, text.size()), text)) return i;
  }
  return -1;
}

void repaint_sheet() {
  if (glaze().sheet) RedrawWindow(glaze().sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void joke(HWND owner) {
  switch (A().random().next() % 3) {
    case 0:
      MessageBoxA(owner, "Danger, Will Robinson! Danger!\n\nThe current settings stay where they are.",
                  "Current Settings", MB_OK | MB_ICONWARNING);
      break;
    case 1:
      MessageBoxA(owner, "Resistance is futile.\n\nDo you still wish to resist?", "Current Settings",
                  MB_YESNO | MB_ICONQUESTION);
      break;
    default:
      MessageBoxA(owner, "Missed it by that much.\n\nThe current settings cannot be deleted.", "Current Settings",
                  MB_OK | MB_ICONINFORMATION);
      break;
  }
}

INT_PTR profiles_dialog(HWND d, UINT msg, WPARAM wp, LPARAM) {
  HWND combo = GetDlgItem(d, IDC_PROFILE_COMBO);
  switch (msg) {
    case WM_INITDIALOG:
      SendMessageA(combo, CB_LIMITTEXT, kMaxProfileName, 0);
      fill_profile_list(combo, CB_RESETCONTENT, CB_ADDSTRING);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const bool load = id == IDC_PROFILE_LOAD || (id == IDC_PROFILE_COMBO && HIWORD(wp) == CBN_DBLCLK);
      if (load) {
        const std::string text = combo_text(d);
        if (!text.empty()) {
          const int i = find_entry(combo, text, true);
          if (i >= 0) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            const std::string name = combo_item(combo, i);
            const int r = load_named_profile(name);
            if (r != 0) show_profile_error(r);
            else show_profile_error(save_named_profile(kCurrentSettings));
          }
        }
        EndDialog(d, IDC_PROFILE_LOAD);
        return TRUE;
      }
      if (id == IDC_PROFILE_SAVE && HIWORD(wp) == BN_CLICKED) {
        const std::string text = combo_text(d);
        if (!text.empty()) {
          if (find_entry(combo, text, false) < 0) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
          show_profile_error(save_named_profile(text));
          repaint_sheet();
        }
        return TRUE;
      }
      if (id == IDC_PROFILE_DELETE && HIWORD(wp) == BN_CLICKED) {
        const std::string text = combo_text(d);
        const int i = text.empty() ? -1 : find_entry(combo, text, false);
        if (i >= 0) {
          // The entry's own spelling: the files know the profile only by it, so a name typed
          // with other capitals deletes the profile the list shows instead of nothing.
          const std::string name = combo_item(combo, i);
          const std::string question = "Are you Sure you want to delete the profile:\n" + name;
          if (MessageBoxA(d, question.c_str(), "Confirm Delete", MB_YESNO | MB_ICONWARNING) == IDYES) {
            if (name == kCurrentSettings) joke(d);
            else delete_named_profile(name);
            SendMessageA(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
            repaint_sheet();
          }
        }
        return TRUE;
      }
      if (id == IDC_PROFILE_CLOSE || id == IDCANCEL) {
        EndDialog(d, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE: EndDialog(d, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void stop_sheet_keys() {
  if (glaze().sheet_keys) UnhookWindowsHookEx(glaze().sheet_keys);
  glaze().sheet_keys = nullptr;
}

GLAZE_REALIGN INT_PTR CALLBACK profiles_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<INT_PTR>(FALSE, [&] { return profiles_dialog(dialog, msg, wparam, lparam); });
}

void open_property_sheet(WinampVisModule* module, bool stereo) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  GlazeState& g = glaze();
  struct PageDef {
    int id;
    DLGPROC proc;
  };
  std::vector<PageDef> defs = {{IDD_ANALYZER, guarded_page<analyzer_page, analyzer_fill>},
                               {IDD_LEVEL, guarded_page<level_page, level_refill>},
                               {IDD_STYLE, guarded_page<button_page<style_fill, style_clicked>, style_fill>},
                               {IDD_COLOUR, guarded_page<colour_page, colour_draw>}};
  if (stereo) defs.push_back({IDD_STEREO, guarded_page<button_page<stereo_fill, stereo_clicked>, stereo_fill>});
  defs.push_back({IDD_PROFILES_PAGE, guarded_page<profiles_page>});
  std::vector<PROPSHEETPAGEA> pages(defs.size());
  for (size_t i = 0; i < defs.size(); ++i) {
    PROPSHEETPAGEA& p = pages[i];
    p = PROPSHEETPAGEA{};
    p.dwSize = sizeof p;
    p.hInstance = g.instance;
    p.pszTemplate = MAKEINTRESOURCEA(defs[i].id);
    p.pfnDlgProc = defs[i].proc;
  }
  const bool running = g.window != nullptr;
  g.sheet_modeless = running;
  PROPSHEETHEADERA h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_PROPTITLE | PSH_NOAPPLYNOW | (running ? PSH_MODELESS : 0);
  h.hwndParent = running ? g.window : (module ? module->parent : nullptr);
  h.hInstance = g.instance;
  h.pszCaption = stereo ? kStereoTitle : kMonoTitle;
  h.nPages = static_cast<UINT>(pages.size());
  h.nStartPage = 0;
  h.ppsp = pages.data();
  const INT_PTR r = PropertySheetA(&h);
  if (running && r != 0 && r != -1) {
    g.sheet = reinterpret_cast<HWND>(r);
    start_sheet_keys();
  }
  if (!running) g.sheet = nullptr;
}
