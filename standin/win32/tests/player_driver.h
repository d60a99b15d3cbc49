#pragma once
// Driving a running stand-in from another process, as the tools drive the player.
#include <windows.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "player_api/player_messages.h"
#include "tests/wine_support/wine_support.h"

namespace player_driver {

constexpr DWORD kWaitMs = wine_test::kPatienceMs;

inline LRESULT ask(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(hwnd, msg, w, l, SMTO_NORMAL, kWaitMs, &result)) return 0x7EADBEEF;
  return static_cast<LRESULT>(result);
}
inline LRESULT ipc(HWND hwnd, WPARAM w, LPARAM l) { return ask(hwnd, WM_USER, w, l); }

// Polls until `done` holds (posted messages are handled after sent ones).
using wine_test::eventually;

// A path the way Soiree hands it over: one sent message per byte, sign-extended, then a 0.
inline void send_path(HWND hwnd, const std::string& path) {
  for (unsigned char c : path)
    ipc(hwnd, static_cast<WPARAM>(static_cast<LONG_PTR>(static_cast<signed char>(c))), kIpcPlaylistAppendByte);
  ipc(hwnd, 0, kIpcPlaylistAppendByte);
}

// The end of a long text, for failure messages.
inline std::string tail_of(const std::string& text, size_t bytes = 1500) {
  return text.size() <= bytes ? text : "..." + text.substr(text.size() - bytes);
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

}  // namespace player_driver
