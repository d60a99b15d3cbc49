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
};

// Parses "ID@SECONDS", e.g. "1101@2.5". False when malformed.
bool parse_timed_click(const std::string& text, TimedClick& click);

// Presses every click that is due at `stream_seconds` in the windows of the configuration
// threads, then gives those threads a moment to act on it.
void press_due_clicks(std::vector<TimedClick>& clicks, double stream_seconds, const std::vector<HANDLE>& threads);
