#pragma once
#include <windows.h>

#include "standin/player_model.h"

// Real time from the performance counter, in ms since the clock was made.
class RealClock final : public PlayerClock {
 public:
  RealClock() {
    QueryPerformanceFrequency(&freq_);
    QueryPerformanceCounter(&start_);
  }
  int64_t now_ms() const override {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (now.QuadPart - start_.QuadPart) * 1000 / freq_.QuadPart;
  }

 private:
  LARGE_INTEGER freq_{}, start_{};
};
