#include "timed_clicks.h"

#include <cstdlib>

namespace {

struct ControlSearch {
  int id;
  HWND found;
};

BOOL CALLBACK find_control(HWND top, LPARAM param) {
  auto* s = reinterpret_cast<ControlSearch*>(param);
  if (HWND control = GetDlgItem(top, s->id)) {
    s->found = control;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool parse_timed_click(const std::string& text, TimedClick& click) {
  const size_t at = text.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= text.size()) return false;
  char* end = nullptr;
  const long id = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + at || id <= 0 || id > 0xFFFF) return false;
  const double seconds = std::strtod(text.c_str() + at + 1, &end);
  if (*end != '\0' || !(seconds >= 0)) return false;
  click.control_id = static_cast<int>(id);
  click.seconds = seconds;
  click.done = false;
  return true;
}

void press_due_clicks(std::vector<TimedClick>& clicks, double stream_seconds, const std::vector<HANDLE>& threads) {
  for (TimedClick& click : clicks) {
    if (click.done || stream_seconds < click.seconds) continue;
    // The window may still be opening; wait for it (up to ten seconds).
    for (int tries = 0; tries < 500 && !click.done; ++tries) {
      for (HANDLE t : threads) {
        ControlSearch s{click.control_id, nullptr};
        EnumThreadWindows(GetThreadId(t), find_control, reinterpret_cast<LPARAM>(&s));
        if (!s.found) continue;
        PostMessageA(s.found, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        PostMessageA(s.found, WM_LBUTTONUP, 0, 0);
        click.done = true;
        break;
      }
      if (!click.done) Sleep(20);
    }
    click.done = true;  // a control that never appeared is not pressed later either
    Sleep(50);          // let the dialog thread act before the next block is processed
  }
}
