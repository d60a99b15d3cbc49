/*
 * Runs a modal box whose procedure returns the id of the closing command through EndDialog.
 */
#include "about_dialog.h"

INT_PTR CALLBACK about_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
  // TRUE lets the system set the initial keyboard focus.
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

void show_about_dialog(HINSTANCE instance, LPCSTR resource, HWND owner) {
  DialogBoxParamA(instance, resource, owner, about_dialog_proc, 0);
}
