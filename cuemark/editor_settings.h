#pragma once
// The settings the editor shares with the lyrics display: where it finds the display's file, and
// the keys it reads from it.
#include <string>
#include <string_view>

#include "common/lyrics_lookup.h"
#include "common/settings_store.h"

// The display's settings file as the editor finds it: "plugin.ini" in the editor's folder when
// that file exists, else "Plugins\plugin.ini" below it. `own_folder` ends with a backslash.
std::string editor_settings_path(std::string_view own_folder, bool own_ini_exists);

// `ExtFname` (its first three bytes; "TXT" when empty or starting with a space), `UserLrcPath`,
// `LastPathNo` and `LrcTags` (today's LRC files, default off) of the display's section.
LookupSettings read_editor_lookup_settings(SettingsStore& store);
