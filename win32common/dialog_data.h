#pragma once
// One way for a dialog to find its data: the caller passes a pointer as the dialog's init
// parameter (DialogBoxParam / CreateDialogParam lParam), WM_INITDIALOG keeps it in the window's
// GWLP_USERDATA, and every later message gets it back. Messages that arrive before
// WM_INITDIALOG (WM_SETFONT, ...) see null.
//
//   INT_PTR CALLBACK setup_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
//     SetupData* data = dialog_data<SetupData>(dialog, msg, lparam);
//     if (!data) return FALSE;
//     ...
//   }
//   run_modal_dialog(instance, MAKEINTRESOURCEA(IDD_SETUP), parent, setup_proc, &data);
#include <windows.h>

// Stores the init parameter on WM_INITDIALOG; returns the dialog's data (null before then).
template <class T>
T* dialog_data(HWND dialog, UINT msg, LPARAM lparam) {
  if (msg == WM_INITDIALOG) SetWindowLongPtrA(dialog, GWLP_USERDATA, lparam);
  return reinterpret_cast<T*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// The data stored at WM_INITDIALOG (null before then).
template <class T>
T* dialog_data(HWND dialog) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// A modal dialog from a template, with `data` handed to its procedure as above. Returns what
// EndDialog was given, or -1 when the dialog could not be made.
template <class T>
INT_PTR run_modal_dialog(HINSTANCE instance, LPCSTR resource, HWND parent, DLGPROC proc, T* data) {
  return DialogBoxParamA(instance, resource, parent, proc, reinterpret_cast<LPARAM>(data));
}
