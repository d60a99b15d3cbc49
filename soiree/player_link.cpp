#include "soiree/player_link.h"

#include "player_api/player_messages.h"

const char* const kNoPlayerText = "No WinAmp found. Working offline. Start WinAmp to be able to play music!";

namespace {

std::string trim_blanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

}  // namespace

WindowHandle CPlayerLink::Connect() {
  const WindowHandle remembered = player_.load();
  if (remembered && t_.send(remembered, kWmUser, 0, kIpcGetVersion) >= kMinPlayerVersion) return remembered;
  const WindowHandle found = t_.find_window(kPlayerWindowClass);
  if (!found) {
    ui_.no_player();
    return 0;
  }
  std::vector<WindowHandle> list;
  for (WindowHandle w : t_.top_level_windows())
    if (trim_blanks(t_.class_name(w)).find(kPlayerWindowClass) != std::string::npos) list.push_back(w);
  {
    std::lock_guard<std::mutex> lock(candidates_lock_);
    candidates_ = list;
  }
  if (list.size() <= 1) {
    player_.store(found);
  } else {
    std::vector<std::string> titles;
    for (WindowHandle w : list) titles.push_back(t_.title(w));
    const int chosen = ui_.choose_player(titles);
    if (chosen >= 0 && static_cast<size_t>(chosen) < list.size()) player_.store(list[static_cast<size_t>(chosen)]);
  }
  return player_.load();
}

std::vector<WindowHandle> CPlayerLink::candidates() const {
  std::lock_guard<std::mutex> lock(candidates_lock_);
  return candidates_;
}

int CPlayerLink::GetVersion() { return static_cast<int>(send_user(0, kIpcGetVersion)); }

bool CPlayerLink::IsPlaying() {
  const intptr_t s = send_user(0, kIpcIsPlaying);
  return s == 1 || s == 3;
}

int CPlayerLink::GetPosition() { return static_cast<int>(send_user(0, kIpcGetOutputTime) / 1000); }

int CPlayerLink::GetLength() { return static_cast<int>(send_user(1, kIpcGetOutputTime)); }

void CPlayerLink::SetFile(const std::string& path) {
  const WindowHandle w = player_.load();
  t_.post(w, kWmUser, 0, kIpcPlaylistClear);
  for (char c : path) {
    // The byte as a signed 8-bit value widened to the parameter: 0x80..0xFF arrive negative.
    const intptr_t widened = static_cast<signed char>(c);
    t_.send(w, kWmUser, static_cast<uintptr_t>(widened), kIpcPlaylistAppendByte);
  }
  t_.send(w, kWmUser, 0, kIpcPlaylistAppendByte);
}

bool CPlayerLink::PlayFile(const std::string& path) {
  if (!Connect()) return false;
  SetFile(path);
  t_.post(player_.load(), kWmUser, 0, kIpcPlay);
  return true;
}

void CPlayerLink::Stop() { t_.send(player_.load(), kWmCommand, kCmdStop, 0); }
void CPlayerLink::FadeOut() { t_.post(player_.load(), kWmCommand, kCmdFadeOutStop, 0); }
void CPlayerLink::FadeOutWait() { t_.send(player_.load(), kWmCommand, kCmdFadeOutStop, 0); }
void CPlayerLink::Pause() { t_.post(player_.load(), kWmCommand, kCmdPauseToggle, 0); }
void CPlayerLink::VolumeUp() { t_.post(player_.load(), kWmCommand, kCmdVolumeUp, 0); }
void CPlayerLink::VolumeDown() { t_.post(player_.load(), kWmCommand, kCmdVolumeDown, 0); }
