/*
 * Wraps trackbar messages so that a dialog can address a slider by window or by control id; the
 * control itself holds all the state.
 */
#include "slider.h"

#include <commctrl.h>

void setup_slider(HWND slider, const SliderRange& range, int position) {
  // Min and max separately: the packed TBM_SETRANGE form holds only 16-bit values.
  SendMessageW(slider, TBM_SETRANGEMIN, FALSE, range.min);
  SendMessageW(slider, TBM_SETRANGEMAX, TRUE, range.max);
  SendMessageW(slider, TBM_SETLINESIZE, 0, range.line);
  SendMessageW(slider, TBM_SETPAGESIZE, 0, range.page);
  // Sent after the range, since the control clamps against its current one: with the initial 0 to
  // 100, a position of 500 meant for 0 to 1000 would end at 100.
  SendMessageW(slider, TBM_SETPOS, TRUE, position);
}

void setup_slider(HWND dialog, int id, const SliderRange& range, int position) {
  setup_slider(GetDlgItem(dialog, id), range, position);
}

int slider_position(HWND slider) { return static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0)); }

int slider_position(HWND dialog, int id) { return slider_position(GetDlgItem(dialog, id)); }

void set_slider_position(HWND dialog, int id, int position) {
  SendDlgItemMessageW(dialog, id, TBM_SETPOS, TRUE, position);
}
