#include "player_ipc.h"

#include <algorithm>

#include "player_api/player_messages.h"

namespace {
constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int64_t kKeySeekMs = 5000;
}  // namespace

intptr_t answer_user_request(PlayerModel& model, intptr_t wparam, intptr_t lparam, const std::string& program_path) {
  switch (lparam) {
    case kIpcGetVersion:
      return model.version();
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
  switch (id) {
    case kCmdPauseToggle:
      model.toggle_pause();
      return true;
    case kCmdStop:
      model.stop();
      return true;
    case kCmdFadeOutStop:
      model.fade_out_and_stop();
      return true;
    case kCmdVolumeUp:
      model.volume_up();
      return true;
    case kCmdVolumeDown:
      model.volume_down();
      return true;
    case kCmdPrevious:
      model.previous();
      return true;
    case kCmdPlay:
      model.play();
      return true;
    case kCmdNext:
      model.next();
      return true;
    default:
      return false;
  }
}

bool run_player_key(PlayerModel& model, int virtual_key) {
  switch (virtual_key) {
    case 'Z':
      return run_player_command(model, kCmdPrevious);
    case 'X':
      return run_player_command(model, kCmdPlay);
    case 'C':
      return run_player_command(model, kCmdPauseToggle);
    case 'V':
      return run_player_command(model, kCmdStop);
    case 'B':
      return run_player_command(model, kCmdNext);
    case kVkUp:
      return run_player_command(model, kCmdVolumeUp);
    case kVkDown:
      return run_player_command(model, kCmdVolumeDown);
    case kVkLeft:
    case kVkRight: {
      const int64_t pos = model.position_ms();
      if (pos >= 0) model.jump_to(virtual_key == kVkLeft ? std::max<int64_t>(0, pos - kKeySeekMs) : pos + kKeySeekMs);
      return true;
    }
    default:
      return false;
  }
}
