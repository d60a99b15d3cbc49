// Soiree: the party playlist controller. Records the start directory, opens the main window
// and serves its messages (with the key tables of the main and scheduler windows) until it
// closes.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <string>

#include "soiree/win32/main_dlg.h"
#include "soiree/win32/win32_services.h"
#include "win32common/entry_guard.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Stays 1 when create() fails, because that early return leaves the lambda before code is set to
  // 0.
  int code = 1;
  guarded([&] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    OleInitialize(nullptr);
    char dir[MAX_PATH * 2] = {};
    const DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
    // When the buffer is too small, GetCurrentDirectoryA returns the size it needs, which is not
    // below sizeof dir. The path then counts as empty and start_dir becomes a lone backslash.
    std::string start_dir(dir, n < sizeof dir ? n : 0);
    if (start_dir.empty() || start_dir.back() != '\\') start_dir += '\\';
    set_window_thread();
    CMainDlg main(start_dir);
    if (!main.create()) return;
    MSG msg;
    // Stops on WM_QUIT (0) and also on an error (-1).
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      HWND scheduler = main.scheduler_window();
      // The key table goes before IsDialogMessageA, which could otherwise consume the same keys as
      // dialog navigation. A message that either one handled must not be dispatched again.
      if (scheduler && (msg.hwnd == scheduler || IsChild(scheduler, msg.hwnd))) {
        if (main.scheduler_keys() && TranslateAcceleratorA(scheduler, main.scheduler_keys(), &msg)) continue;
        if (IsDialogMessageA(scheduler, &msg)) continue;
      } else if (main.hwnd() && IsWindow(main.hwnd())) {
        if (main.keys() && (msg.hwnd == main.hwnd() || IsChild(main.hwnd(), msg.hwnd)) &&
            TranslateAcceleratorA(main.hwnd(), main.keys(), &msg))
          continue;
        if (IsDialogMessageA(main.hwnd(), &msg)) continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    code = 0;
  });
  return code;
}
