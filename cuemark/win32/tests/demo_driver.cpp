// Drives a running cuemark for the demo: Load Playing Song, then tags a few lines against the
// playing song, one every two seconds, as a user pressing Insert would.
//   cuemark_demo_driver [TAGS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "cuemark/win32/resource.h"

namespace {

constexpr DWORD kPatienceMs = 120000;

// The form is findable while it still makes its controls (and, emulated, that takes a while):
// it counts as ready once shown, which follows the making of its controls.
HWND wait_for_form() {
  const DWORD start = GetTickCount();
  do {
    HWND form = FindWindowA(CUEMARK_FORM_CLASS, nullptr);
    if (form && IsWindowVisible(form) && GetDlgItem(form, IDC_LYRICS_LIST)) return form;
    Sleep(100);
  } while (GetTickCount() - start < kPatienceMs);
  return nullptr;
}

void run(HWND form, int id) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(form, WM_COMMAND, id, 0, SMTO_NORMAL, kPatienceMs, &result);
}

}  // namespace

int main(int argc, char** argv) {
  const int tags = argc > 1 ? std::atoi(argv[1]) : 4;
  HWND form = wait_for_form();
  if (!form) {
    std::fprintf(stderr, "cuemark_demo_driver: no cuemark window\n");
    return 1;
  }
  HWND list = GetDlgItem(form, IDC_LYRICS_LIST);
  PostMessageA(form, WM_COMMAND, ID_FILE_LOAD_PLAYING, 0);
  const DWORD start = GetTickCount();
  while (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 1 && GetTickCount() - start < kPatienceMs) Sleep(100);
  if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 1) {
    std::fprintf(stderr, "cuemark_demo_driver: the lyrics did not load\n");
    return 1;
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  for (int i = 0; i < tags; ++i) {
    Sleep(2000);
    run(form, ID_TAG_ADD);
  }
  return 0;
}
