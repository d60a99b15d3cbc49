#pragma once
// The modeless "FX Module Setup" dialog and the message loop that runs it inside the
// configuration entry.
#include <windows.h>

#include "zandor/pad_engine.h"

// Creates the dialog owned by `parent`, runs its own message loop until the dialog is closed
// (OK, Cancel or the close box), destroys it and returns. Every control talks to `engine` only
// through its dialog-side members.
void run_setup_dialog(HINSTANCE resources, HWND parent, PadEngine& engine);
