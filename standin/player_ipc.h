#pragma once
// The player window's answers to the tools' messages, as plain functions over the model, so the
// table can be tested without a window. The shell calls them from its window procedure.
#include <cstdint>
#include <string>

#include "player_model.h"

// The answer to WM_USER with (wparam, lparam). `playlist_path` is where the write-playlist
// request writes. Requests not in the table answer 0 and change nothing.
intptr_t answer_user_request(PlayerModel& model, intptr_t wparam, intptr_t lparam, const std::string& program_path);

// Runs a WM_COMMAND id: the table's commands plus the play, previous and next buttons. False
// for ids the player does not know.
bool run_player_command(PlayerModel& model, int id);

// Extra command ids of the stand-in's own buttons (the player's numbers for them).
constexpr int kCmdPrevious = 40044;
constexpr int kCmdPlay = 40045;
constexpr int kCmdNext = 40048;

// The player's keys, as they arrive from its own window or posted by a visualization window:
// Z previous, X play, C pause, V stop, B next, up/down volume, left/right five seconds back or on.
// False for keys without a meaning.
bool run_player_key(PlayerModel& model, int virtual_key);
