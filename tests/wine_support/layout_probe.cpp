// layout_probe.dll: runs the layout check (layout_check.h) inside the process of a window of another
// program. foreign_layout_faults hooks the window's thread with layout_probe_hook, which loads this
// library there, and posts the window the message "suite layout check" with a cookie; the hook
// writes what it found to suite_layout_<cookie>.txt in the temporary folder.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/wine_support/layout_check.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK layout_probe_hook(int code, WPARAM wp, LPARAM lp) {
  static const UINT check = RegisterWindowMessageW(L"suite layout check");
  const auto* msg = reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && msg->message == check) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string result = std::string(tmp) + "suite_layout_" + std::to_string(msg->wParam) + ".txt";
    const std::string partial = result + ".part";
    if (std::FILE* f = std::fopen(partial.c_str(), "wb")) {
      for (const std::string& fault : wine_test::layout_faults(msg->hwnd)) std::fprintf(f, "%s\n", fault.c_str());
      std::fclose(f);
      MoveFileExA(partial.c_str(), result.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
