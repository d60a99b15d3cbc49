#pragma once
#include <windows.h>

#include "player_api/winamp_vis.h"

// The Configuration dialog: settings loaded from the file, edited modally over the player's
// window, and on OK handed to the display (or saved directly when it is not running).
void run_config_dialog(WinampVisModule* module);
