// The Style and Stereo pages: radio buttons and check boxes only.
#include "sheet_pages.h"

#include <iterator>
#include <span>

#include "resource.h"

namespace {

// Connects radio buttons and check boxes to the analyzer's settings through tables. For the Style
// page, kStyleGroups pairs each choice with its buttons and the value behind each button;
// show_group reads it to check the right button, and style_clicked searches it to turn a control
// id back into a choice and a value. Changes go through on_analyzer_thread and take effect at
// once. Both pages share the message handling in button_page, which takes a fill and a click
// function as template arguments.
struct Button {
  int id;
  int value;
};
// Each group's buttons with the value each picks; a list of choices has one button per entry.
constexpr Button kBarButtons[] = {{IDC_BAR_CLASSIC, kBarClassic}, {IDC_BAR_FIRE, kBarFire},
                                  {IDC_BAR_SOLID, kBarSolidLines}, {IDC_BAR_WINAMPFIRE, kBarWinampFire},
                                  {IDC_BAR_ELEVATOR, kBarElevator}};
// Compares the number of entries only: adding a style without a button stops the build, but two
// buttons with the same value would pass.
static_assert(std::size(kBarButtons) == kBarStyleCount, "one button per bar colour style");
constexpr Button kBackButtons[] = {{IDC_BACK_BLACK, kBackBlack}, {IDC_BACK_FLASH, kBackFlash},
                                   {IDC_BACK_SOLID, kBackSolid}, {IDC_BACK_GRID, kBackGrid},
                                   {IDC_BACK_FLASHGRID, kBackFlashGrid}};
static_assert(std::size(kBackButtons) == kBackgroundCount, "one button per background");
constexpr Button kPeakButtons[] = {{IDC_PEAK_FADE, kPeakFade}, {IDC_PEAK_LEVEL, kPeakLevel},
                                   {IDC_PEAK_LEVELFADE, kPeakLevelFade}};
static_assert(std::size(kPeakButtons) == kPeakStyleCount, "one button per peak colour style");
constexpr Button kMotionButtons[] = {{IDC_MOTION_NORMAL, kMotionNormal},     {IDC_MOTION_FALL, kMotionFall},
                                     {IDC_MOTION_RISE, kMotionRise},         {IDC_MOTION_FALLRISE, kMotionFallRise},
                                     {IDC_MOTION_RISEFALL, kMotionRiseFall}, {IDC_MOTION_SPARKS, kMotionSparks}};
static_assert(std::size(kMotionButtons) == kPeakMotionCount, "one button per peak motion");
constexpr Button kAttachButtons[] = {{IDC_ATTACH_WINAMP, 0}, {IDC_ATTACH_SCREEN, 1}, {IDC_ATTACH_NOTHING, 2}};
// The values run against the order of the buttons: top is 1 and bottom is 0.
constexpr Button kLocationButtons[] = {{IDC_LOC_TOP, 1}, {IDC_LOC_BOTTOM, 0}};
constexpr Button kEffectButtons[] = {{IDC_FX_NONE, kEffectNone},
                                     {IDC_FX_MIRROR, kEffectMirror},
                                     {IDC_FX_REFLECTION, kEffectReflection},
                                     {IDC_FX_SHADOW, kEffectShadow},
                                     {IDC_FX_DOUBLESHADOW, kEffectDoubleShadow},
                                     {IDC_FX_SMOKE, kEffectSmoke},
                                     {IDC_FX_WAVES, kEffectReflectionWaves},
                                     {IDC_FX_FADESHADOW, kEffectFadeShadow}};
static_assert(std::size(kEffectButtons) == kEffectCount, "one button per drawing effect");

// The span does not own its buttons; it points at the constant tables above, which last as long as
// the program.
struct ButtonGroup {
  Choice choice;
  std::span<const Button> buttons;
};
const ButtonGroup kStyleGroups[] = {
    {Choice::BarStyle, kBarButtons},       {Choice::Background, kBackButtons},   {Choice::PeakStyle, kPeakButtons},
    {Choice::PeakMotion, kMotionButtons},  {Choice::AttachTo, kAttachButtons},   {Choice::Location, kLocationButtons},
    {Choice::Effect, kEffectButtons},
};

void show_group(HWND d, const ButtonGroup& group, int value) {
  // Clears the whole group first, because checking a button from code does not uncheck its
  // neighbours. A value that belongs to no button leaves the group with nothing checked.
  for (const Button& b : group.buttons) check(d, b.id, false);
  for (const Button& b : group.buttons)
    if (b.value == value) check(d, b.id, true);
}

void style_clicked(HWND d, int id) {
  // Handled before the table search, as this control stands for no stored value. It replaces the
  // column tables, and no bar style stays checked afterwards.
  if (id == IDC_BAR_RANDOM) {
    for (const Button& b : kBarButtons) check(d, b.id, false);
    on_analyzer_thread([] { A().random_column_tables(); });
    return;
  }
  // A click that leaves the button unchecked selects nothing.
  if (!checked(d, id)) return;
  for (const ButtonGroup& group : kStyleGroups)
    for (const Button& b : group.buttons)
      if (b.id == id) {
        // group and b refer to the static tables, so they stay valid on the other thread. Control
        // ids are looked up across all groups, so an id must not appear in two of them.
        on_analyzer_thread([&] { A().choose(group.choice, b.value, analyzer_window_services()); });
        return;
      }
}

void stereo_clicked(HWND d, int id) {
  if (id != IDC_REVERSE_LEFT && id != IDC_REVERSE_RIGHT) return;
  // Both boxes are read on the dialog's thread and passed on together, so a click on one side also
  // sends the current state of the other.
  const bool l = checked(d, IDC_REVERSE_LEFT), r = checked(d, IDC_REVERSE_RIGHT);
  on_analyzer_thread([&] { A().set_reverse(l, r, analyzer_window_services()); });
}

// A page of buttons only: filled from the settings when made, then answering clicks.
template <void (*Fill)(HWND), void (*Clicked)(HWND, int)>
INT_PTR button_page(HWND d, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      Fill(d);
      return TRUE;
    case WM_COMMAND:
      // Buttons may send other notifications through WM_COMMAND as well; those are reported as
      // handled but change nothing.
      if (HIWORD(wp) == BN_CLICKED) Clicked(d, LOWORD(wp));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// Runs when the page is made and again whenever it becomes the current one, so changes made from
// another page show up here.
void style_fill(HWND d) {
  for (const ButtonGroup& group : kStyleGroups) show_group(d, group, A().chosen(group.choice));
}

void stereo_fill(HWND d) {
  check(d, IDC_REVERSE_LEFT, S().reverse_left);
  check(d, IDC_REVERSE_RIGHT, S().reverse_right);
}

// The page differs from the stereo page just in the two functions given to the template, which are
// fixed at compile time.
INT_PTR style_page(HWND d, UINT msg, WPARAM wp, LPARAM lp) { return button_page<style_fill, style_clicked>(d, msg, wp, lp); }
INT_PTR stereo_page(HWND d, UINT msg, WPARAM wp, LPARAM lp) { return button_page<stereo_fill, stereo_clicked>(d, msg, wp, lp); }
