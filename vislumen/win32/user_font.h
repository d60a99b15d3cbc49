#pragma once
// The user font of the display as the system's font record: the list box is drawn in it, and the
// Configuration dialog hands it to the font chooser and takes the choice back.
#include <windows.h>

#include "vislumen/display_settings.h"

LOGFONTA logfont_of(const UserFont& font);
// The chosen face and style, when a face is chosen; the point size stays.
void take_logfont(const LOGFONTA& chosen, UserFont& font);
