#include "pumping_clock.h"

bool PumpingClock::idle(uint32_t deadline_ms) {
  if (ending_) return false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave the quit request for the main loop and let the running step unwind.
      ending_ = true;
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    dispatch_(msg);
    if (ending_) return false;
  }
  const int32_t remaining = static_cast<int32_t>(deadline_ms - GetTickCount());
  if (remaining > 0) {
    const DWORD slice = remaining < static_cast<int32_t>(kSliceMs) ? static_cast<DWORD>(remaining) : kSliceMs;
    MsgWaitForMultipleObjectsEx(0, nullptr, slice, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  return !ending_;
}
