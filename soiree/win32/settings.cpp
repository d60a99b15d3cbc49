/*
 * Keeps one selected index per song list in the current user's registry. Both public functions
 * turn a row number into a value name, so row must be 0 to 2, then pass through one reader or
 * writer that opens and closes the key on each call.
 */
#include "soiree/win32/settings.h"

#include <windows.h>

namespace {

constexpr const char* kRegistryKey = "Software\\Wrenfold\\Soiree\\Data";
const char* const kSelectionValues[3] = {"MainPos", "SupportPos", "PlayedPos"};

int read_value(const char* name, int default_value) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return default_value;
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A wrong type or size counts as not stored. A saved -1 is kept as 0xFFFFFFFF and the cast turns
  // it back into -1.
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return default_value;
  return static_cast<int>(value);
}

void write_value(const char* name, int value) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD v = static_cast<DWORD>(value);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
}

}  // namespace

int saved_selection(int row) { return read_value(kSelectionValues[row], -1); }

void save_selection(int row, int selection) { write_value(kSelectionValues[row], selection); }
