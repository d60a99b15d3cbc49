#pragma once
// The clock of the modem dialogue in the program: GetTickCount for time, and while the dialogue
// waits, the window's messages are processed so timer ticks, clicks and paints go on. It sleeps in
// short slices (serial data does not wake a message wait) until a message comes or the deadline is
// reached.
#include <windows.h>

#include <functional>

#include "flashtool/modem_dialogue.h"

class PumpingClock : public Clock {
 public:
  // `dispatch` handles one message the way the main loop does (dialog keys, translate, dispatch).
  explicit PumpingClock(std::function<void(MSG&)> dispatch) : dispatch_(std::move(dispatch)) {}

  uint32_t now_ms() override { return GetTickCount(); }
  bool idle(uint32_t deadline_ms) override;

  // The program is closing: every later idle() returns false at once.
  void set_ending() { ending_ = true; }
  bool ending() const { return ending_; }

  static constexpr DWORD kSliceMs = 5;

 private:
  std::function<void(MSG&)> dispatch_;
  bool ending_ = false;
};
