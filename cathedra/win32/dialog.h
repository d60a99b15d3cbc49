#pragma once
#include <windows.h>

#include "cathedra/cathedra_plugin.h"

// The modal "Cathedra Module Setup" dialog, owned by `parent`; returns when the user closes it.
void run_setup_dialog(HINSTANCE instance, HWND parent, CathedraPlugin& plugin);

// The caption-less splash window with the two bitmaps, shown for `milliseconds` while the calling
// thread keeps painting it, then destroyed.
void show_splash(HINSTANCE instance, DWORD milliseconds);
