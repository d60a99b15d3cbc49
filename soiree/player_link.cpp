#include "soiree/player_link.h"

#include <cstdio>

#include "common/trim_blanks.h"
#include "player_api/player_messages.h"

const char* const kNoPlayerText = "No WinAmp found. Working offline. Start WinAmp to be able to play music!";

intptr_t CPlayerLink::ask(WindowHandle w, unsigned message, uintptr_t wparam, intptr_t lparam) {
  // One timeout is enough: without this test SetFile would wait out the bound again for each byte
  // of a path.
  if (!w || w == hung_.load()) return 0;
  const std::optional<intptr_t> answer = t_.send_bounded(w, message, wparam, lparam);
  if (!answer) {
    hung_.store(w);
    return 0;
  }
  return *answer;
}

WindowHandle CPlayerLink::Connect() {
  // A player that hung before is asked again here (and counts again once it answers).
  auto version_of = [this](WindowHandle w) {
    WindowHandle expected = w;
    hung_.compare_exchange_strong(expected, 0);
    return ask(w, kWmUser, 0, kIpcGetVersion);
  };
  const WindowHandle remembered = player_.load();
  if (remembered && version_of(remembered) >= kMinPlayerVersion) return remembered;
  const WindowHandle found = t_.find_window(kPlayerWindowClass);
  if (!found) {
    ui_.no_player();
    return 0;
  }
  std::vector<WindowHandle> list;
  for (WindowHandle w : t_.top_level_windows())
    if (trim_blanks(t_.class_name(w)).find(kPlayerWindowClass) != std::string_view::npos) list.push_back(w);
  {
    std::lock_guard<suite::Mutex> lock(candidates_lock_);
    candidates_ = list;
  }
  if (list.size() <= 1) {
    player_.store(found);
  } else {
    std::vector<std::string> titles;
    for (WindowHandle w : list) titles.push_back(candidate_line(w));
    const int chosen = ui_.choose_player(titles);
    if (chosen >= 0 && static_cast<size_t>(chosen) < list.size()) player_.store(list[static_cast<size_t>(chosen)]);
  }
  // A player that hangs is treated as none, like a missing one (asked once per Connect).
  const WindowHandle w = player_.load();
  if (w && w == hung_.load() && w != remembered) version_of(w);
  if (w && w == hung_.load()) {
    ui_.no_player();
    return 0;
  }
  return w;
}

std::vector<WindowHandle> CPlayerLink::candidates() const {
  std::lock_guard<suite::Mutex> lock(candidates_lock_);
  return candidates_;
}

int CPlayerLink::GetVersion() { return static_cast<int>(send_user(0, kIpcGetVersion)); }

bool CPlayerLink::IsPlaying() {
  const intptr_t s = send_user(0, kIpcIsPlaying);
  return s == 1 || s == 3;
}

// The answer is in milliseconds and is cut to whole seconds: 12999 gives 12.
int CPlayerLink::GetPosition() { return static_cast<int>(send_user(0, kIpcGetOutputTime) / 1000); }

int CPlayerLink::GetLength() { return static_cast<int>(send_user(1, kIpcGetOutputTime)); }

std::string CPlayerLink::candidate_line(WindowHandle w) {
  const std::string program = t_.program(w);
  char process[32];
  std::snprintf(process, sizeof process, "process %lu", static_cast<unsigned long>(t_.process_id(w)));
  return t_.title(w) + "  (" + (program.empty() ? std::string() : program + ", ") + process + ")";
}

void CPlayerLink::SetFile(const std::string& path) {
  const WindowHandle w = player_.load();
  if (GetVersion() >= kCopyDataFromVersion) {
    // The path arrives in one sent message, which a player handles before anything posted to it:
    // a posted clear would come after it and empty the list again. So the clear is sent too.
    ask(w, kWmUser, 0, kIpcPlaylistClear);
    if (w && w != hung_.load() && !t_.send_copy_data(w, kCopyDataPlayFile, path + '\0')) hung_.store(w);
    return;
  }
  t_.post(w, kWmUser, 0, kIpcPlaylistClear);
  for (char c : path) {
    // The byte as a signed 8-bit value widened to the parameter: 0x80..0xFF arrive negative.
    const intptr_t widened = static_cast<signed char>(c);
    ask(w, kWmUser, static_cast<uintptr_t>(widened), kIpcPlaylistAppendByte);
  }
  ask(w, kWmUser, 0, kIpcPlaylistAppendByte);
}

bool CPlayerLink::PlayFile(const std::string& path) {
  if (!Connect()) return false;
  SetFile(path);
  t_.post(player_.load(), kWmUser, 0, kIpcPlay);
  return true;
}

void CPlayerLink::Stop() { ask(player_.load(), kWmCommand, kCmdStop, 0); }
void CPlayerLink::FadeOut() { t_.post(player_.load(), kWmCommand, kCmdFadeOutStop, 0); }
// Same command as FadeOut, but sent: it returns once the player has handled the message or the
// bound has run out.
void CPlayerLink::FadeOutWait() { ask(player_.load(), kWmCommand, kCmdFadeOutStop, 0); }
void CPlayerLink::Pause() { t_.post(player_.load(), kWmCommand, kCmdPauseToggle, 0); }
void CPlayerLink::VolumeUp() { t_.post(player_.load(), kWmCommand, kCmdVolumeUp, 0); }
void CPlayerLink::VolumeDown() { t_.post(player_.load(), kWmCommand, kCmdVolumeDown, 0); }
