#pragma once
// Messages understood by the player's main window (class kPlayerWindowClass).
// WM_USER messages carry the request number in lParam.

constexpr const char* kPlayerWindowClass = "Winamp v1.x";

enum PlayerUserRequest : int {
  kIpcGetVersion = 0,       // answer: version, 0 = no player
  kIpcPlaylistAppendByte = 100,  // wParam: one path byte, sign-extended; 0 ends the path
  kIpcPlaylistClear = 101,  // posted
  kIpcPlay = 102,           // posted
  kIpcIsPlaying = 104,      // answer: 1 playing, 3 paused, else stopped
  kIpcGetOutputTime = 105,  // wParam 0: position in ms (-1 stopped); 1: length in s
  kIpcJumpToTime = 106,     // wParam: position in ms
  kIpcWritePlaylist = 120,  // answer: current entry, 0-based
};

enum PlayerCommand : int {
  kCmdPauseToggle = 40046,
  kCmdStop = 40047,
  kCmdFadeOutStop = 40147,
  kCmdVolumeUp = 40058,
  kCmdVolumeDown = 40059,
};

constexpr int kPlaylistM3uFromVersion = 6400;

// Players from this version on take a file to add as WM_COPYDATA: dwData kCopyDataPlayFile, the
// path with its terminating NUL as the data. Older ones take it one byte per WM_USER message.
constexpr int kCopyDataFromVersion = 0x2000;
constexpr unsigned long kCopyDataPlayFile = 100;
constexpr const char* kStoppedTitleMark = "[Stopped]";
