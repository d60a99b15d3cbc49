#pragma once
// The lyrics lookup's player and file-system questions answered through the player's main
// window and the Win32 file calls.
#include <windows.h>

#include <string>

#include "common/lyrics_lookup.h"

class PlayerWindowLookup : public LookupPlayer {
 public:
  explicit PlayerWindowLookup(HWND player) : player_(player) {}
  int version() override;
  int write_playlist() override;
  // The program file of the module that registered the player's window.
  std::string program_path() override;

 private:
  HWND player_;
};

class Win32LookupFiles : public LookupFiles {
 public:
  // An existing file that is not read-only.
  bool writable(const std::string& path) override;
  bool exists(const std::string& path) override;
  std::FILE* open_read(const std::string& path) override;
};

// The player window's text, read with a limit of `max_bytes` bytes.
std::string player_title(HWND player, int max_bytes);
