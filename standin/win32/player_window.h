#pragma once
#include <windows.h>

// The stand-in's main window, class "Winamp v1.x", hidden: the parent of the plug-ins' windows
// and the target of the player messages the tools send.
HWND create_player_window(HINSTANCE instance);

// Handles waiting messages of this thread without blocking.
void pump_messages();
