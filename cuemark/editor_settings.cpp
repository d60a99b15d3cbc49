/*
 * Chooses the ini path from a flag the caller supplies, then turns the stored keys into a
 * LookupSettings, with a default for each missing key.
 */
#include "editor_settings.h"

namespace {
constexpr const char* kSection = "Zovede Duzuvirar";
constexpr size_t kExtensionBytes = 3;
// The same limit as the display's, so both programs look in the same user folder.
constexpr size_t kUserFolderMax = 511;
}  // namespace

std::string editor_settings_path(std::string_view own_folder, bool own_ini_exists) {
  return std::string(own_folder) + (own_ini_exists ? "plugin.ini" : "Plugins\\plugin.ini");
}

LookupSettings read_editor_lookup_settings(SettingsStore& store) {
  LookupSettings s;
  std::string ext = store.get_string(kSection, "ExtFname", "");
  // A value such as " LRC" is replaced whole, not trimmed; "LRCX" is cut to "LRC" and "lr" stays
  // two bytes long.
  s.extension = ext.empty() || ext[0] == ' ' ? "TXT" : ext.substr(0, kExtensionBytes);
  s.user_folder = store.get_string(kSection, "UserLrcPath", "");
  if (s.user_folder.size() > kUserFolderMax) s.user_folder.resize(kUserFolderMax);
  s.last_path_no = store.get_int(kSection, "LastPathNo", 1);
  s.lrc_files = store.get_int(kSection, "LrcTags", 0) != 0;
  return s;
}
