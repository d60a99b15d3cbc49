#pragma once
// The layout check of the tests at the user's DPI: every shown control of a window lies inside its
// parent's client area (and inside the group box it is drawn in), and the texts of static texts,
// buttons, check boxes, radio buttons and group boxes fit their controls in the controls' own fonts.
#include <windows.h>

#include <string>
#include <vector>

namespace wine_test {

// One line per fault found in `window` and every shown window below it, as "what: why"; empty when
// the layout holds. The window may belong to another thread of this process (its controls are asked
// through messages); for a window of another process use foreign_layout_faults.
std::vector<std::string> layout_faults(HWND window);

// The same check run inside the process that owns `window` (a hook library, layout_probe.dll beside
// the test programs, is loaded into it), so that the controls' fonts are the ones it made. A single
// fault names what went wrong when the check could not run there.
std::vector<std::string> foreign_layout_faults(HWND window);

// The resolution the system reports (LOGPIXELSY of the screen).
int screen_dpi();

// All faults on one line each, for a test's failure message.
std::string joined(const std::vector<std::string>& faults);

}  // namespace wine_test
