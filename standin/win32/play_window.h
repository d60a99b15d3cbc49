#pragma once
// `standin play`: the stand-in as a player. Its main window, class "Winamp v1.x", shows the
// song title, the position and the transport buttons, and answers the messages with which the
// tools drive the player.
#include "play_options.h"

// Runs the player until its window closes; the process exit code.
int run_play(const PlayOptions& options);
