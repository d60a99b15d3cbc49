#pragma once
// <windows.h> for the flashtool shell. user32 declares a function named FlashWindow, which would hide
// the state machine's window interface of the same name; the declaration is renamed here (the
// program never flashes a caption).
#define FlashWindow FlashWindow_user32
#include <windows.h>
#undef FlashWindow
