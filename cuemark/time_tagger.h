#pragma once
// The editor's side of the player link: the settings it shares with the lyrics display, the
// time-tag rule, and starting the text editor.
#include <string>
#include <string_view>

#include "common/lyrics_lookup.h"
#include "common/settings_store.h"
#include "lyrics_document.h"

// The display's settings file as the editor finds it: "plugin.ini" in the editor's folder when
// that file exists, else "Plugins\plugin.ini" below it. `own_folder` ends with a backslash.
std::string editor_settings_path(std::string_view own_folder, bool own_ini_exists);

// `ExtFname` (its first three bytes; "TXT" when empty or starting with a space), `UserLrcPath`
// and `LastPathNo` of the display's section.
LookupSettings read_editor_lookup_settings(SettingsStore& store);

// What the tag command asks of the player.
class TagPlayer {
 public:
  virtual ~TagPlayer() = default;
  virtual bool present() = 0;           // the player's window exists
  virtual int output_time_ms() = 0;     // -1 when not playing
};

enum class TagResult {
  no_player,     // "Can't find Winamp v1.x! ..."
  no_selection,  // nothing happens
  not_playing,   // "Your Winamp is not playing, ..."
  same_second,   // the second already has its tag: nothing happens
  tagged,
};

// Tags the selected row with the current playback second, at most once per second: the last
// tagged second starts at 0 and is never reset, so nothing is tagged during a song's first second
// until another second has been tagged.
class TimeTagger {
 public:
  TagResult time_tag_now(TagPlayer& player, LyricsDocument& document);
  int last_tagged_second() const { return last_tagged_second_; }

 private:
  int last_tagged_second_ = 0;
};

// Why the text editor could not be started.
enum class ExecFailure { none, not_found, no_memory, invalid_argument, too_long, bad_format, other };

// One command-line argument, quoted so that the program receives it unchanged (spaces, quotes
// and backslashes before quotes included).
std::string quote_argument(std::string_view argument);
// "notepad.exe" with the document path as its one argument.
std::string notepad_command_line(std::string_view path);
