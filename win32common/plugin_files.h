#pragma once
// Where a plug-in finds itself and its settings: the library named in its module record (the
// player fills `instance`), or, before the player did, the library holding this code; and
// "plugin.ini" in that library's folder.
//
//   IniSettings ini = settings_for(module);
//   const std::string folder = module_file_name(library_of(module));
#include <windows.h>

#include "player_api/winamp_dsp.h"
#include "player_api/winamp_vis.h"
#include "win32common/ini_settings.h"

HMODULE library_of(const WinampDSPModule* module);
HMODULE library_of(const WinampVisModule* module);

// The shared settings file of the player's plug-ins, beside the library.
IniSettings settings_for(const WinampDSPModule* module);
IniSettings settings_for(const WinampVisModule* module);
