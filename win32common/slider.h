#pragma once
// Trackbar set-up and reading, the same for every dialog.
//
//   setup_slider(dialog, IDC_MIX, SliderRange{0, 100, 1, 10}, settings.mix);
//   const int mix = slider_position(dialog, IDC_MIX);
#include <windows.h>

struct SliderRange {
  int min = 0;
  int max = 100;
  int line = 1;   // arrow-key step
  int page = 10;  // Page Up / Page Down step and click on the channel
};

// Sets the range, the steps and the position (the control clamps the position into the range).
void setup_slider(HWND slider, const SliderRange& range, int position);
void setup_slider(HWND dialog, int id, const SliderRange& range, int position);

int slider_position(HWND slider);
int slider_position(HWND dialog, int id);
void set_slider_position(HWND dialog, int id, int position);
