/*
 * Answers questions about the player by sending messages to its window, and questions about files
 * from their attributes. The sends are synchronous, so a caller waits until the player's window
 * procedure has replied.
 */
#include "lookup_win32.h"

#include <vector>

#include "player_api/player_messages.h"
#include "win32common/module_path.h"

int PlayerWindowLookup::version() {
  return static_cast<int>(SendMessageA(player_, WM_USER, 0, kIpcGetVersion));
}

int PlayerWindowLookup::write_playlist() {
  return static_cast<int>(SendMessageA(player_, WM_USER, 0, kIpcWritePlaylist));
}

std::string PlayerWindowLookup::program_path() {
  const auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrA(player_, GWLP_HINSTANCE));
  return module_file_name(instance);
}

bool Win32LookupFiles::writable(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A missing file and a folder both count as not writable; only the attributes are looked at, not
  // access rights.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

bool Win32LookupFiles::exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::FILE* Win32LookupFiles::open_read(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::string player_title(HWND player, int max_bytes) {
  // WM_GETTEXT counts the closing NUL in its size, so a max_bytes of 100 needs 101 bytes to bring
  // back 100 of text.
  std::vector<char> buffer(static_cast<size_t>(max_bytes) + 1, '\0');
  SendMessageA(player, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.back() = '\0';  // whatever the window wrote, the text ends inside the buffer
  return std::string(buffer.data());
}
