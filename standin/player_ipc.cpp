/*
 * Translates message numbers, command ids and key codes into calls on PlayerModel, and holds no
 * state of its own. Most letter and volume keys need no code of their own because run_player_key
 * maps them to command ids and passes them to run_player_command; the left and right keys seek
 * directly.
 */
#include "player_ipc.h"

#include <algorithm>

#include "common/lookup_table.h"
#include "player_api/player_messages.h"

namespace {
constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int64_t kKeySeekMs = 5000;
}  // namespace

intptr_t answer_user_request(PlayerModel& model, intptr_t wparam, intptr_t lparam, const std::string& program_path) {
  switch (lparam) {
    case kIpcGetVersion:
      return model.version();
    // The path arrives one byte per message; a zero byte ends it and makes the model add the
    // entry.
    case kIpcPlaylistAppendByte:
      model.append_path_byte(wparam);
      return 0;
    case kIpcPlaylistClear:
      model.clear_playlist();
      return 0;
    case kIpcPlay:
      model.play();
      return 0;
    case kIpcIsPlaying:
      return static_cast<intptr_t>(model.state());
    // The units differ: 0 asks for the position in milliseconds, 1 for the length in whole
    // seconds. Both answer -1 when stopped.
    case kIpcGetOutputTime:
      if (wparam == 1) return model.length_s();
      if (wparam == 0) return static_cast<intptr_t>(model.position_ms());
      return -1;
    case kIpcJumpToTime:
      return model.jump_to(static_cast<int64_t>(wparam));
    case kIpcWritePlaylist:
      model.write_playlist_file(model.playlist_file_path(program_path));
      return model.current_entry();
    default:
      return 0;
  }
}

bool run_player_command(PlayerModel& model, int id) {
  using Action = void (PlayerModel::*)();
  static constexpr std::pair<int, Action> kCommands[] = {
      {kCmdPauseToggle, &PlayerModel::toggle_pause}, {kCmdStop, &PlayerModel::stop},
      {kCmdFadeOutStop, &PlayerModel::fade_out_and_stop}, {kCmdVolumeUp, &PlayerModel::volume_up},
      {kCmdVolumeDown, &PlayerModel::volume_down}, {kCmdPrevious, &PlayerModel::previous},
      {kCmdPlay, &PlayerModel::play}, {kCmdNext, &PlayerModel::next}};
  const Action run = value_for(kCommands, id, nullptr);
  if (!run) return false;
  (model.*run)();
  return true;
}

bool run_player_key(PlayerModel& model, int virtual_key) {
  static constexpr std::pair<int, int> kKeys[] = {{'Z', kCmdPrevious}, {'X', kCmdPlay},      {'C', kCmdPauseToggle},
                                                  {'V', kCmdStop},     {'B', kCmdNext},      {kVkUp, kCmdVolumeUp},
                                                  {kVkDown, kCmdVolumeDown}};
  // 0 means no match here, so a command numbered 0 could not be bound to a key.
  if (const int command = value_for(kKeys, virtual_key, 0)) return run_player_command(model, command);
  if (virtual_key != kVkLeft && virtual_key != kVkRight) return false;
  const int64_t pos = model.position_ms();
  // A stopped player reports -1 and is not moved, yet the key counts as handled. Left at 3000 ms
  // goes to 0; jump_to limits the other end to the song's length.
  if (pos >= 0) model.jump_to(virtual_key == kVkLeft ? std::max<int64_t>(0, pos - kKeySeekMs) : pos + kKeySeekMs);
  return true;
}
