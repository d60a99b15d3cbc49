#pragma once
// A plain About box from a dialog template: static texts and an OK button; OK, Cancel, Escape
// and the close box end it.
//
//   show_about_dialog(instance, MAKEINTRESOURCEA(IDD_ABOUT), owner);
#include <windows.h>

// The procedure, for callers that create the dialog themselves.
INT_PTR CALLBACK about_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

// Runs the box modally over `owner`.
void show_about_dialog(HINSTANCE instance, LPCSTR resource, HWND owner);
