#include "player_link.h"

#include "common/lyrics_text.h"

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
  s.extension = ext.empty() || ext[0] == ' ' ? "TXT" : ext.substr(0, kExtensionBytes);
  s.user_folder = store.get_string(kSection, "UserLrcPath", "");
  if (s.user_folder.size() > kUserFolderMax) s.user_folder.resize(kUserFolderMax);
  s.last_path_no = store.get_int(kSection, "LastPathNo", 1);
  return s;
}

TagResult TimeTagger::time_tag_now(TagPlayer& player, LyricsDocument& document) {
  if (!player.present()) return TagResult::no_player;
  if (!document.has_selection()) return TagResult::no_selection;
  const int ms = player.output_time_ms();
  if (ms == -1) return TagResult::not_playing;
  const int second = ms / 1000;
  if (second == last_tagged_second_) return TagResult::same_second;
  last_tagged_second_ = second;
  document.add_tag(time_tag_text(second));
  return TagResult::tagged;
}

std::string quote_argument(std::string_view argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // Backslashes before the closing quote are doubled so that it stays a quote.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string notepad_command_line(std::string_view path) { return "notepad.exe " + quote_argument(path); }
