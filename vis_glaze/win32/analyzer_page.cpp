// The Analyzer page: trackbars for the ranged settings, each with its number beside it.
#include "sheet_pages.h"

#include <commctrl.h>

#include "resource.h"
#include "vis_glaze/colour_factory.h"
#include "win32common/slider.h"

namespace {

// Trackbar changes act on the running analyzer at once: analyzer_scrolled sends the new position
// to the analyzer's thread, puts the trackbar back if another value was accepted, and rewrites the
// numbers from the settings. analyzer_fill sets up ranges and positions from the same settings. OK
// therefore just saves what is already in effect, and Cancel loads the saved profile again to undo
// it.
void analyzer_labels(HWND d) {
  const AnalyzerSettings& s = S();
  set_number(d, IDC_FALLOFF_LABEL, s.falloff);
  set_number(d, IDC_PEAKCHANGE_LABEL, s.peak_change);
  set_number(d, IDC_HIGH_LABEL, bin_hertz(s.high_frequency));
  set_number(d, IDC_LOW_LABEL, bin_hertz(s.low_frequency));
  set_number(d, IDC_HEIGHT_LABEL, s.window_height);
}

// The trackbar a control is; any other is taken as one of the four that shape the bars.
Trackbar trackbar_of(int id) {
  switch (id) {
    case IDC_PEAKCHANGE: return Trackbar::PeakChange;
    case IDC_HIGH: return Trackbar::HighFrequency;
    case IDC_LOW: return Trackbar::LowFrequency;
    case IDC_HEIGHT: return Trackbar::WindowHeight;
    default: return Trackbar::BarShape;
  }
}

void analyzer_scrolled(HWND d, int id) {
  // The controls are read here, before the work is handed over, so the analyzer's thread does not
  // have to query the dialog.
  const BarShape shape{slider_position(d, IDC_FALLOFF), slider_position(d, IDC_BARWIDTH),
                       slider_position(d, IDC_XSPACING), slider_position(d, IDC_YSPACING)};
  const int position = slider_position(d, id);
  int shown = position;
  // The work writes to shown and reads shape by reference, so this call must not return before the
  // work is done.
  on_analyzer_thread([&] { shown = A().slide(trackbar_of(id), position, shape, analyzer_window_services()); });
  if (shown != position) set_slider_position(d, id, shown);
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
  // The two frequency bars take the bin range and not their settings' own ranges, so both have the
  // same scale.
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
    // The same number serves as the page step and as the spacing of the tick marks.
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
      // lp is the trackbar's handle; it is null when the message comes from a scroll bar of the
      // dialog itself.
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
