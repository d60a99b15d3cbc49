#pragma once
// A scripted user for `standin render --config`: at given points of the stream, press a control
// of the configuration windows the way the mouse would (left button down, then up), so demos and
// tests can play a plug-in's dialog without a person at the screen.
#include <windows.h>

#include <string>
#include <vector>

struct TimedClick {
  int control_id = 0;
  double seconds = 0;  // stream time at which the press happens
  bool done = false;
  std::string text;    // as given on the command line, for messages
};

// Parses "ID@SECONDS", e.g. "1101@2.5". False when malformed.
bool parse_timed_click(const std::string& text, TimedClick& click);

// How long a due press waits for its control to appear while a configuration thread is still
// running (generous: the dialog may be slow to open on a loaded or emulated machine).
constexpr DWORD kClickWaitMilliseconds = 60000;

// Presses every click that is due at `stream_seconds` in the windows of the configuration
// threads, then gives those threads a moment to act on it. A press whose control does not appear
// (every configuration thread has ended, or the wait ran out) cannot be made: false, with a
// one-line reason in `error`.
bool press_due_clicks(std::vector<TimedClick>& clicks, double stream_seconds, const std::vector<HANDLE>& threads,
                      std::string& error);

// After the stream: false, with the reason, when a press was never due.
bool all_clicks_pressed(const std::vector<TimedClick>& clicks, std::string& error);
