// The Analyzer page: trackbars for the ranged settings, each with its number beside it.
#include "sheet_pages.h"

#include <commctrl.h>

#include "resource.h"
#include "vis_glaze/colour_factory.h"
#include "win32common/slider.h"

namespace {

void analyzer_labels(HWND d) {
  const AnalyzerSettings& s = S();
  set_number(d, IDC_FALLOFF_LABEL, s.falloff);
  set_number(d, IDC_PEAKCHANGE_LABEL, s.peak_change);
  set_number(d, IDC_HIGH_LABEL, bin_hertz(s.high_frequency));
  set_number(d, IDC_LOW_LABEL, bin_hertz(s.low_frequency));
  set_number(d, IDC_HEIGHT_LABEL, s.window_height);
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

}  // namespace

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
    setup_slider(d, b.id, SliderRange{b.range.min, b.range.max, 1, b.ticks}, b.value);
    SendDlgItemMessageA(d, b.id, TBM_SETTICFREQ, static_cast<WPARAM>(b.ticks), 0);
  }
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
