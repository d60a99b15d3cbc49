#pragma once
// Where the lyrics of the playing song are: derived from the player's window title when it shows
// a full path, else from the player's playlist file, which the player writes on request. The
// lyrics file is the song path with the lyrics extension, optionally moved into a user folder.
//
// The display plug-in uses find_lyrics_file, the tag editor playing_lyrics_path; both talk to the
// player and to the file system through the two small interfaces below.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// What the lookup asks of the player.
class LookupPlayer {
 public:
  virtual ~LookupPlayer() = default;
  // The player's version number (0 = no player).
  virtual int version() = 0;
  // Asks the player to write its playlist file; returns the 0-based position of the current entry.
  virtual int write_playlist() = 0;
  // Full path of the player's program file (the display plug-in builds the playlist name from it).
  virtual std::string program_path() = 0;
};

// What the lookup asks of the file system.
class LookupFiles {
 public:
  virtual ~LookupFiles() = default;
  virtual bool writable(const std::string& path) = 0;  // write-access test
  virtual bool exists(const std::string& path) = 0;
  // A binary read stream, or null; the caller closes it.
  virtual std::FILE* open_read(const std::string& path) = 0;
};

struct LookupSettings {
  std::string extension = "TXT";  // lyrics file extension, without the dot
  std::string user_folder;        // user lyrics folder, empty = none
  int last_path_no = 1;           // trailing folders of the song path kept under the user folder
  // Today's LRC files are read ("LrcTags"): a lyrics path whose file is missing falls back to the
  // ".lrc" file of the same name beside it.
  bool lrc_files = false;
};

struct LyricsLocation {
  std::string song_path;    // the display plug-in reads its ID3 tag
  std::string lyrics_path;  // after the user-folder mapping
};

// The display plug-in's lookup (`title` as read from the player, up to 511 bytes).
std::optional<LyricsLocation> find_lyrics_file(std::string_view title, const LookupSettings& settings,
                                               LookupPlayer& player, LookupFiles& files);

// The tag editor's lookup: only an ".MP3" path in the title is taken; else the playlist file
// "..\Winamp.pl" / "..\Winamp.m3u" beside `own_folder` (which ends with a backslash), or, when
// that one is not writable, the same name in the current folder.
std::optional<std::string> playing_lyrics_path(std::string_view title, std::string_view own_folder,
                                               const LookupSettings& settings, LookupPlayer& player,
                                               LookupFiles& files);

// With `lrc_files` on and no file at `path`: the same path with the extension "lrc", when that
// file exists. Else `path`.
std::string with_lrc_fallback(const std::string& path, const LookupSettings& settings, LookupFiles& files);

// The user folder's copy of a lyrics path when the user folder is set and the copy exists, else
// the path itself.
std::string map_to_user_folder(const std::string& path, const LookupSettings& settings, LookupFiles& files);

// The song path of entry `entry` (0-based) of a playlist stream: lines end at LF (a CR before it is
// dropped); lines that begin with "#" (the extended playlist's header and info lines) are not
// entries. Fails on a line longer than `max_line` bytes met before the entry and when the stream
// ends first.
std::optional<std::string> read_playlist_entry(std::FILE* file, int entry, size_t max_line);

// Upper-cases the ASCII letters only, leaving every other byte (e.g. of a multi-byte character).
std::string ascii_upper(std::string_view text);
