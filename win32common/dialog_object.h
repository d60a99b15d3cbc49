#pragma once
// The procedure of a modeless dialog that is an object: the object is the dialog's init
// parameter, learns its window (hwnd_) at WM_INITDIALOG and handles every message from then on
// (handle). Messages before WM_INITDIALOG, and an exception out of handle, answer FALSE. The
// class names the procedure its friend:
//   friend INT_PTR CALLBACK dialog_object_proc<CMyDialog>(HWND, UINT, WPARAM, LPARAM);
#include <windows.h>

#include "win32common/dialog_data.h"
#include "win32common/entry_guard.h"

template <class Dialog>
INT_PTR CALLBACK dialog_object_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<INT_PTR>(FALSE, [&]() -> INT_PTR {
    Dialog* self = dialog_data<Dialog>(dialog, msg, lparam);
    if (!self) return FALSE;
    if (msg == WM_INITDIALOG) self->hwnd_ = dialog;
    return self->handle(msg, wparam, lparam);
  });
}
