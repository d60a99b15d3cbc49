#pragma once
// Playlists as other players write them, for reading: ".m3u" and ".m3u8" files may start with a
// UTF-8 byte-order mark, hold "#" lines (the "#EXTM3U" header, "#EXTINF:" titles, comments) and
// name songs relative to the list's folder, with either slash; ".m3u8" files are UTF-8. Soiree's
// own lists (".pli", the schedule's ".psc" and everything else) are read line for line as paths.
#include <string>
#include <string_view>

enum class ListForm { Plain, M3u, M3u8 };

// The form of a list file, by its extension (ignoring case).
ListForm list_form(std::string_view list_path);

// The UTF-8 byte-order mark.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Whether a line of an extended list names no song ("#" lines).
inline bool is_list_comment(std::string_view line) { return !line.empty() && line.front() == '#'; }

// The path a song line of a list file at `list_path` names: slashes become backslashes, and a
// relative path is taken from the list's folder ("." and ".." segments resolved, never above
// the folder's root); a path that starts at a root ("\music\a.mp3") is on the list's drive.
// Absolute paths, drive-relative ones ("D:a.mp3") and addresses ("http://...") stay as they are.
std::string song_path_in_list(std::string_view list_path, std::string_view line);
