#include "lyrics_lookup.h"

#include <algorithm>
#include <cstdint>

namespace {

// Longest playlist line each side accepts.
constexpr size_t kDisplayPlaylistLine = 510;
constexpr size_t kEditorPlaylistLine = 1022;

// Versions above this write "m3u" playlists, the older ones "pl".
constexpr int kLastPlVersion = 6399;

// First byte of the path shown in a title: the drive letter before ":\" (or the ":" itself when
// the title starts with ":\", which has no drive letter to take).
size_t drive_start(size_t colon) { return colon > 0 ? colon - 1 : 0; }

// The line up to and including its last ".", followed by the extension; nothing without a ".".
std::optional<std::string> with_extension(const std::string& path, const std::string& extension) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return path.substr(0, dot + 1) + extension;
}

// The player's current song: it writes its playlist to `playlist`, and the entry it names is
// read back from there with lines of at most `max_line` bytes.
std::optional<std::string> current_song(LookupPlayer& player, LookupFiles& files, const std::string& playlist,
                                        size_t max_line) {
  const int entry = player.write_playlist();
  std::FILE* file = files.open_read(playlist);
  if (!file) return std::nullopt;
  std::optional<std::string> song = read_playlist_entry(file, entry, max_line);
  std::fclose(file);
  return song;
}

}  // namespace

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::optional<std::string> read_playlist_entry(std::FILE* file, int entry, size_t max_line) {
  if (!file || entry < 0) return std::nullopt;
  std::string line;
  bool too_long = false;
  int index = 0;
  for (;;) {
    const int c = std::getc(file);
    if (c != EOF && c != '\n') {
      // Keep one byte more than allowed, so that a CR before the LF can still be dropped.
      if (line.size() <= max_line)
        line.push_back(static_cast<char>(c));
      else
        too_long = true;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (too_long || line.size() > max_line) return std::nullopt;
    const bool comment = !line.empty() && line[0] == '#';
    if (!comment) {
      if (index == entry) return line;
      ++index;
    }
    if (c == EOF) return std::nullopt;
    line.clear();
  }
}

std::string map_to_user_folder(const std::string& path, const LookupSettings& settings, LookupFiles& files) {
  if (settings.user_folder.empty()) return path;
  // Cut at backslashes from the end, LastPathNo + 1 times at most; the tail follows the last cut.
  const int64_t cuts = static_cast<int64_t>(settings.last_path_no) + 1;
  size_t end = path.size();
  size_t tail = 0;
  for (int64_t i = 0; i < cuts && end > 0; ++i) {
    const size_t slash = path.rfind('\\', end - 1);
    if (slash == std::string::npos) break;
    tail = slash + 1;
    end = slash;
  }
  std::string candidate = settings.user_folder;
  if (candidate.back() != '\\') candidate.push_back('\\');
  candidate += path.substr(tail);
  return files.exists(candidate) ? candidate : path;
}

std::string with_lrc_fallback(const std::string& path, const LookupSettings& settings, LookupFiles& files) {
  if (!settings.lrc_files || files.exists(path)) return path;
  const std::optional<std::string> lrc = with_extension(path, "lrc");
  return lrc && files.exists(*lrc) ? *lrc : path;
}

std::optional<LyricsLocation> find_lyrics_file(std::string_view title, const LookupSettings& settings,
                                               LookupPlayer& player, LookupFiles& files) {
  const std::string upper = ascii_upper(title);
  LyricsLocation found;
  std::string lyrics;
  const size_t colon = upper.find(":\\");
  const size_t dot = colon == std::string::npos ? std::string::npos : upper.rfind('.');
  if (dot != std::string::npos && dot > colon) {
    const size_t start = drive_start(colon);
    found.song_path = upper.substr(start, std::min(upper.size(), dot + 4) - start);
    lyrics = std::string(title.substr(start, dot + 1 - start)) + settings.extension;
  } else {
    const std::string program = player.program_path();
    const size_t program_dot = program.rfind('.');
    if (program_dot == std::string::npos) return std::nullopt;
    const std::string playlist =
        program.substr(0, program_dot + 1) + (player.version() > kLastPlVersion ? "m3u" : "pl");
    if (!files.writable(playlist)) return std::nullopt;
    std::optional<std::string> song = current_song(player, files, playlist, kDisplayPlaylistLine);
    if (!song) return std::nullopt;
    std::optional<std::string> derived = with_extension(*song, settings.extension);
    if (!derived) return std::nullopt;
    found.song_path = *song;
    lyrics = *derived;
  }
  found.lyrics_path = with_lrc_fallback(map_to_user_folder(lyrics, settings, files), settings, files);
  return found;
}

std::optional<std::string> playing_lyrics_path(std::string_view title, std::string_view own_folder,
                                               const LookupSettings& settings, LookupPlayer& player,
                                               LookupFiles& files) {
  const std::string upper = ascii_upper(title);
  const size_t colon = upper.find(":\\");
  const size_t mp3 = colon == std::string::npos ? std::string::npos : upper.find(".MP3", colon + 2);
  std::string lyrics;
  if (mp3 != std::string::npos) {
    const size_t start = drive_start(colon);
    lyrics = std::string(title.substr(start, mp3 + 1 - start)) + settings.extension;
  } else {
    const char* name = player.version() < kLastPlVersion + 1 ? "Winamp.pl" : "Winamp.m3u";
    std::string playlist = std::string(own_folder) + "..\\" + name;
    if (!files.writable(playlist)) {
      playlist = name;
      if (!files.writable(playlist)) return std::nullopt;
    }
    std::optional<std::string> song = current_song(player, files, playlist, kEditorPlaylistLine);
    if (!song) return std::nullopt;
    std::optional<std::string> derived = with_extension(*song, settings.extension);
    if (!derived) return std::nullopt;
    lyrics = *derived;
  }
  return with_lrc_fallback(map_to_user_folder(lyrics, settings, files), settings, files);
}
