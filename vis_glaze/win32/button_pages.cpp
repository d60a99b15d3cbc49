// The Style and Stereo pages: radio buttons and check boxes only.
#include "sheet_pages.h"

#include <utility>

#include "resource.h"

namespace {

// Translates between the buttons on two settings pages and the numbers kept in the settings. Each
// table pairs a control with its stored value: show_group reads it to fill a page, value_of to
// interpret a click. style_clicked stores the new value on the analyzer's thread and then
// refreshes what depends on it, be it routines, colour tables or geometry. button_page joins one
// fill and one click function into a dialog procedure.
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
  // Clearing the whole group first makes refilling repeatable, and a value missing from the table
  // leaves no button on.
  for (const auto& b : group) check(d, b.first, false);
  for (const auto& b : group)
    if (b.second == value) check(d, b.first, true);
}

template <size_t N>
int value_of(const std::pair<int, int> (&group)[N], int id) {
  for (const auto& b : group)
    if (b.first == id) return b.second;
  // Stored values start at 0, so -1 can mean "not in this group"; the >= 0 tests in style_clicked
  // depend on that.
  return -1;
}

void style_clicked(HWND d, int id) {
  // Random tables match none of the listed bar styles, so their buttons go off. The stored style
  // is left as it was.
  if (id == IDC_BAR_RANDOM) {
    for (const auto& b : kBarButtons) check(d, b.first, false);
    on_analyzer_thread([] { A().random_column_tables(); });
    return;
  }
  if (!checked(d, id)) return;
  int v;
  // The tables are tried in turn and the first match wins, so an id may stand in one table only.
  // IDC_BAR_SOLID, for example, gives 2 here.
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
    // A second trip, made after the geometry update, so that routines and peak tables are chosen
    // with the new geometry in place.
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

void stereo_clicked(HWND d, int id) {
  if (id != IDC_REVERSE_LEFT && id != IDC_REVERSE_RIGHT) return;
  // Both boxes are read here, before the work moves to the analyzer's thread, and both are stored
  // whichever was clicked.
  const bool l = checked(d, IDC_REVERSE_LEFT), r = checked(d, IDC_REVERSE_RIGHT);
  on_analyzer_thread([&] {
    S().reverse_left = l;
    S().reverse_right = r;
  });
  run_geometry_update();
}

// A page of buttons only: filled from the settings when made, then answering clicks.
template <void (*Fill)(HWND), void (*Clicked)(HWND, int)>
INT_PTR button_page(HWND d, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      Fill(d);
      return TRUE;
    case WM_COMMAND:
      // The high word is the notification code; notifications other than a click are accepted but
      // do nothing.
      if (HIWORD(wp) == BN_CLICKED) Clicked(d, LOWORD(wp));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void style_fill(HWND d) {
  const AnalyzerSettings& s = S();
  // Bar and peak styles are asked of the analyzer, whereas the other groups show the stored
  // setting directly.
  show_group(d, kBarButtons, A().bar_style());
  show_group(d, kBackButtons, s.background);
  show_group(d, kPeakButtons, A().peak_style());
  show_group(d, kMotionButtons, s.peak_effect);
  show_group(d, kAttachButtons, s.attach_to);
  show_group(d, kLocationButtons, s.location);
  show_group(d, kEffectButtons, s.effect);
}

void stereo_fill(HWND d) {
  check(d, IDC_REVERSE_LEFT, S().reverse_left);
  check(d, IDC_REVERSE_RIGHT, S().reverse_right);
}

INT_PTR style_page(HWND d, UINT msg, WPARAM wp, LPARAM lp) { return button_page<style_fill, style_clicked>(d, msg, wp, lp); }
INT_PTR stereo_page(HWND d, UINT msg, WPARAM wp, LPARAM lp) { return button_page<stereo_fill, stereo_clicked>(d, msg, wp, lp); }
