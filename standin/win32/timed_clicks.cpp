/*
 * Turns ID@SECONDS text into presses and posts them as mouse messages to the matching control once
 * the stream reaches their time. The done flag links the steps: parsing clears it, posting a press
 * sets it so that a later call skips that click, and the closing check reports the first click
 * still without it.
 */
#include "timed_clicks.h"

#include <cstdlib>
#include <string>

#include "win32common/thread_id.h"

namespace {

struct ControlSearch {
  int id;
  HWND found;
};

// GetDlgItem looks only at direct children of each top-level window, so a control nested deeper is
// not found. Returning FALSE ends the enumeration at the first match.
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
  // The number must end exactly at the '@': for "12x@3" strtol stops at the x, so the text is
  // refused.
  if (end != text.c_str() + at || id <= 0 || id > 0xFFFF) return false;
  const double seconds = std::strtod(text.c_str() + at + 1, &end);
  // Written as a negated comparison so that NaN, which strtod accepts, is refused along with
  // negative times.
  if (*end != '\0' || !(seconds >= 0)) return false;
  click.control_id = static_cast<int>(id);
  click.seconds = seconds;
  click.done = false;
  click.text = text;
  return true;
}

namespace {

HWND find_control_of(const std::vector<HANDLE>& threads, int id) {
  for (HANDLE t : threads) {
    ControlSearch s{id, nullptr};
    EnumThreadWindows(thread_id_of(t), find_control, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
  }
  return nullptr;
}

bool any_running(const std::vector<HANDLE>& threads) {
  for (HANDLE t : threads)
    if (WaitForSingleObject(t, 0) == WAIT_TIMEOUT) return true;
  return false;
}

}  // namespace

bool press_due_clicks(std::vector<TimedClick>& clicks, double stream_seconds, const std::vector<HANDLE>& threads,
                      std::string& error) {
  for (TimedClick& click : clicks) {
    if (click.done || stream_seconds < click.seconds) continue;
    // The window may still be opening; wait for it while a configuration thread runs.
    const DWORD start = GetTickCount();
    HWND control = find_control_of(threads, click.control_id);
    // The unsigned subtraction stays correct when the tick count wraps to zero.
    while (!control && any_running(threads) && GetTickCount() - start < kClickWaitMilliseconds) {
      Sleep(20);
      control = find_control_of(threads, click.control_id);
    }
    if (!control) {
      error = "--click " + click.text + ": no control " + std::to_string(click.control_id) +
              " in the configuration windows";
      return false;
    }
    // Posting returns at once, so a busy dialog thread cannot block this one; the zero position is
    // the control's own top left corner.
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageA(control, WM_LBUTTONUP, 0, 0);
    click.done = true;
    Sleep(50);  // let the dialog thread act before the next block is processed
  }
  return true;
}

bool all_clicks_pressed(const std::vector<TimedClick>& clicks, std::string& error) {
  for (const TimedClick& click : clicks) {
    if (!click.done) {
      error = "--click " + click.text + ": the stream ended before the press was due";
      return false;
    }
  }
  return true;
}
