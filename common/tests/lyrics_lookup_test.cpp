// Finding the lyrics of the playing song: from a path in the player's title, from plain and
// extended playlist files, and the move into the user's lyrics folder.
#include "common/lyrics_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/lyrics_fakes.h"

namespace {

using lyricstest::FakeFiles;
using lyricstest::FakePlayer;

// Runs the display's lookup (find_lyrics_file) and the editor's (playing_lyrics_path) against a
// fake player and in-memory files. Both take a path from the title if it shows one; otherwise they
// read the playlist file and pick the entry at the player's position. The song's extension is then
// replaced, and a copy in the user's folder or an LRC file may take the place of the result. The
// player's count of playlist requests shows which route was taken, so the table tests build new
// fakes for each row.
constexpr const char* kM3u = "C:\\Program Files\\Winamp\\winamp.m3u";
constexpr const char* kPl = "C:\\Program Files\\Winamp\\winamp.pl";

TEST(DisplayLookup, PathInTheTitle) {
  struct Case {
    const char* title;
    const char* song;
    const char* lyrics;
  } cases[] = {
      {"3. D:\\Songs\\My Song.mp3 - Winamp", "D:\\SONGS\\MY SONG.MP3", "D:\\Songs\\My Song.TXT"},
      {"D:\\a.b\\Tune.ogg", "D:\\A.B\\TUNE.OGG", "D:\\a.b\\Tune.TXT"},
      {"1. c:\\x\\y.m", "C:\\X\\Y.M", "c:\\x\\y.TXT"},  // fewer than three bytes after the dot
      {":\\odd.mp3", ":\\ODD.MP3", ":\\odd.TXT"},     // no drive letter to take
  };
  for (const Case& c : cases) {
    FakePlayer player;
    FakeFiles files;
    // No file is registered, yet the lookup succeeds: the lyrics path is derived from the title
    // and need not exist. The song path comes back in upper case while the lyrics path keeps the
    // title's case.
    auto found = find_lyrics_file(c.title, {}, player, files);
    ASSERT_TRUE(found) << c.title;
    EXPECT_EQ(found->song_path, c.song);
    EXPECT_EQ(found->lyrics_path, c.lyrics);
    // A path in the title is enough, so the player must not be asked to write its playlist.
    EXPECT_EQ(player.playlist_requests, 0);
  }
}

TEST(DisplayLookup, PlaylistEntryChosenByThePlayersPosition) {
  struct Case {
    const char* name;
    int version;
    const char* playlist_file;
    std::string bytes;
    int entry;
    const char* song;  // nullptr: the lookup fails
  } cases[] = {
      {"plain m3u", 0x2081, kM3u, "C:\\a\\one.mp3\r\nC:\\a\\two.mp3\r\nC:\\a\\three.mp3\r\n", 2, "C:\\a\\three.mp3"},
      {"old player writes pl", 6399, kPl, "C:\\one.mp3\nC:\\two.wav\n", 1, "C:\\two.wav"},
      {"extended m3u: comment lines are not entries", 6400, kM3u,
       "#EXTM3U\r\n#EXTINF:123,Artist - One\r\nC:\\a\\one.mp3\r\n#EXTINF:99,Artist - Two\r\nC:\\a\\two.mp3\r\n", 1,
       "C:\\a\\two.mp3"},
      {"last line without line end", 0x2081, kM3u, "#EXTM3U\nC:\\x.mp3\nC:\\y.mp3", 1, "C:\\y.mp3"},
      {"entry past the end", 0x2081, kM3u, "C:\\x.mp3\r\n", 1, nullptr},
      {"entry without a dot", 0x2081, kM3u, "C:\\x.mp3\r\nC:\\noext\r\n", 1, nullptr},
      {"line too long", 0x2081, kM3u, std::string(511, 'a') + ".mp3\r\nC:\\y.mp3\r\n", 1, nullptr},
      {"line of 510 bytes", 0x2081, kM3u, std::string(506, 'a') + ".mp3\r\nC:\\y.mp3\r\n", 1, "C:\\y.mp3"},
  };
  for (const Case& c : cases) {
    FakePlayer player;
    player.version_number = c.version;
    // Entries count from 0 and lines starting with # are passed over, so entry 1 of the extended
    // list is two.mp3, on its fifth line.
    player.current_entry = c.entry;
    FakeFiles files;
    // The list exists under one name only, which pins the choice by version: 6399 must open the
    // .pl file and 6400 the .m3u, or the lookup finds nothing.
    files.add(c.playlist_file, c.bytes);
    // An overlong line fails the lookup even when it is not the wanted entry: 511 + 4 = 515 bytes
    // before entry 1 is too much, while 506 + 4 = 510 still passes.
    auto found = find_lyrics_file("2. Artist - Title - Winamp", {}, player, files);
    // The request is expected in failing rows too, because the player is asked before the list is
    // read.
    EXPECT_EQ(player.playlist_requests, 1) << c.name;
    if (!c.song) {
      EXPECT_FALSE(found) << c.name;
      // Leaves before c.song, null in these rows, is used to build a std::string.
      continue;
    }
    ASSERT_TRUE(found) << c.name;
    // Unlike a path from the title, a playlist path keeps its case.
    EXPECT_EQ(found->song_path, c.song) << c.name;
    const std::string song = c.song;
    EXPECT_EQ(found->lyrics_path, song.substr(0, song.rfind('.') + 1) + "TXT") << c.name;
  }
}

TEST(DisplayLookup, ReadOnlyOrMissingPlaylistFails) {
  FakePlayer player;
  FakeFiles files;
  EXPECT_FALSE(find_lyrics_file("Artist - Title", {}, player, files));
  files.add(kM3u, "C:\\x.mp3\r\n");
  // The file is now present but read-only, which must count the same as missing.
  files.read_only.insert(kM3u);
  EXPECT_FALSE(find_lyrics_file("Artist - Title", {}, player, files));
  // Both failures come before the player is asked to write anything.
  EXPECT_EQ(player.playlist_requests, 0);
  player.program = "C:\\WINAMP\\WINAMP";  // no extension to replace
  EXPECT_FALSE(find_lyrics_file("Artist - Title", {}, player, files));
}

TEST(UserFolder, KeepsTheLastFoldersOfTheSongPath) {
  struct Case {
    const char* path;
    const char* folder;
    int last_path_no;
    const char* candidate;
  } cases[] = {
      {"D:\\MP3\\POP\\ALBUM\\SONG.TXT", "C:\\LYRICS", 1, "C:\\LYRICS\\ALBUM\\SONG.TXT"},
      {"D:\\MP3\\POP\\ALBUM\\SONG.TXT", "C:\\LYRICS", 0, "C:\\LYRICS\\SONG.TXT"},
      {"D:\\MP3\\POP\\ALBUM\\SONG.TXT", "C:\\LYRICS\\", 1, "C:\\LYRICS\\ALBUM\\SONG.TXT"},
      {"D:\\MP3\\POP\\ALBUM\\SONG.TXT", "C:\\LYRICS", 12, "C:\\LYRICS\\MP3\\POP\\ALBUM\\SONG.TXT"},
      {"D:\\MP3\\POP\\ALBUM\\SONG.TXT", "C:\\LYRICS", 2147483647, "C:\\LYRICS\\MP3\\POP\\ALBUM\\SONG.TXT"},
      {"D:\\SONG.TXT", "C:\\LYRICS", 1, "C:\\LYRICS\\SONG.TXT"},
      {"SONG.TXT", "C:\\LYRICS", 1, "C:\\LYRICS\\SONG.TXT"},
      {"D:\\MP3\\SONG.TXT", "C:\\LYRICS", -1, "C:\\LYRICS\\D:\\MP3\\SONG.TXT"},
  };
  for (const Case& c : cases) {
    LookupSettings settings;
    settings.user_folder = c.folder;
    settings.last_path_no = c.last_path_no;
    FakeFiles files;
    // Called before the candidate is registered: without a copy in the user's folder the path must
    // come back unchanged.
    EXPECT_EQ(map_to_user_folder(c.path, settings, files), c.path) << "no copy in the user folder";
    files.add(c.candidate);
    // last_path_no is the number of folders kept above the file name: 1 keeps ALBUM, 0 keeps none,
    // and 12 keeps all three there are, without the drive. With -1 the whole path, drive included,
    // is appended.
    EXPECT_EQ(map_to_user_folder(c.path, settings, files), c.candidate) << c.path << " " << c.last_path_no;
  }
  FakeFiles files;
  // This is the path that joining an empty folder name and the file name would give. It exists
  // here so that the test fails if the empty setting is not caught first.
  files.add("\\SONG.TXT");
  EXPECT_EQ(map_to_user_folder("D:\\SONG.TXT", LookupSettings{}, files), "D:\\SONG.TXT") << "no user folder";
}

TEST(DisplayLookup, ResultGoesThroughTheUserFolder) {
  FakePlayer player;
  FakeFiles files;
  LookupSettings settings;
  settings.extension = "LRC";
  settings.user_folder = "E:\\Lyrics";
  // The title gives D:\Music\Album\Song.LRC; keeping one folder under E:\Lyrics leads to this
  // file, which exists and so wins.
  files.add("E:\\Lyrics\\Album\\Song.LRC");
  auto found = find_lyrics_file("5. D:\\Music\\Album\\Song.mp3 - Winamp", settings, player, files);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->song_path, "D:\\MUSIC\\ALBUM\\SONG.MP3");
  EXPECT_EQ(found->lyrics_path, "E:\\Lyrics\\Album\\Song.LRC");
}

TEST(EditorLookup, TitleMustShowAnMp3Path) {
  const std::string own = "C:\\Winamp\\Plugins\\";
  FakePlayer player;
  FakeFiles files;
  LookupSettings settings;
  EXPECT_EQ(playing_lyrics_path("3. D:\\Songs\\My Song.mp3 - Winamp", own, settings, player, files),
            "D:\\Songs\\My Song.TXT");
  // The path ends at the first ".mp3", even inside a folder name, so the rest of the title is
  // dropped.
  EXPECT_EQ(playing_lyrics_path("D:\\x.mp3.old\\y.mp3", own, settings, player, files), "D:\\x.TXT");
  EXPECT_EQ(player.playlist_requests, 0);
  // A song of another type is found only through the playlist.
  files.add("C:\\Winamp\\Plugins\\..\\Winamp.m3u", "#EXTM3U\r\nD:\\Songs\\Tune.ogg\r\n");
  EXPECT_EQ(playing_lyrics_path("1. D:\\Songs\\Tune.ogg - Winamp", own, settings, player, files),
            "D:\\Songs\\Tune.TXT");
  // The counter runs on through the whole test, so 1 means that just the last call, for the .ogg
  // title, used the playlist.
  EXPECT_EQ(player.playlist_requests, 1);
}

TEST(EditorLookup, PlaylistBesideThePluginFolderOrInTheCurrentFolder) {
  const std::string own = "C:\\Winamp\\Plugins\\";
  struct Case {
    const char* name;
    int version;
    const char* beside;    // file beside the plug-in folder, or nullptr
    bool beside_writable;
    const char* relative;  // file in the current folder, or nullptr
    const char* lyrics;
  } cases[] = {
      {"m3u from 6400", 6400, "C:\\Winamp\\Plugins\\..\\Winamp.m3u", true, nullptr, "D:\\two.TXT"},
      {"pl below 6400", 6399, "C:\\Winamp\\Plugins\\..\\Winamp.pl", true, nullptr, "D:\\two.TXT"},
      {"read-only beside, relative", 6400, "C:\\Winamp\\Plugins\\..\\Winamp.m3u", false, "Winamp.m3u",
       "D:\\two.TXT"},
      {"only relative", 6400, nullptr, false, "Winamp.m3u", "D:\\two.TXT"},
      {"neither", 6400, "C:\\Winamp\\Plugins\\..\\Winamp.m3u", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    FakePlayer player;
    player.version_number = c.version;
    // The second song is wanted, so a reader that took the #EXTINF lines for entries would give
    // another result.
    player.current_entry = 1;
    FakeFiles files;
    const std::string list = "#EXTM3U\r\n#EXTINF:1,One\r\nD:\\one.mp3\r\n#EXTINF:2,Two\r\nD:\\two.mp3\r\n";
    if (c.beside) {
      files.add(c.beside, list);
      if (!c.beside_writable) files.read_only.insert(c.beside);
    }
    if (c.relative) files.add(c.relative, list);
    auto lyrics = playing_lyrics_path("Two - Winamp", own, LookupSettings{}, player, files);
    if (c.lyrics) {
      // An empty optional compares unequal to a string, so a failed lookup shows here without
      // being dereferenced.
      EXPECT_EQ(lyrics, c.lyrics) << c.name;
    } else {
      EXPECT_FALSE(lyrics) << c.name;
    }
  }
}

TEST(EditorLookup, LongerLinesThanTheDisplayAccepts) {
  FakePlayer player;
  FakeFiles files;
  // 3 + 900 + 4 = 907 bytes, well over the 510 that the display's reader accepts.
  const std::string long_path = "D:\\" + std::string(900, 'x') + ".mp3";
  files.add("C:\\P\\..\\Winamp.m3u", long_path + "\r\n");
  auto lyrics = playing_lyrics_path("t", "C:\\P\\", LookupSettings{}, player, files);
  ASSERT_TRUE(lyrics);
  EXPECT_EQ(*lyrics, long_path.substr(0, long_path.size() - 3) + "TXT");
  // Now 1107 bytes. The line still has a dot, so its length is what makes the lookup fail.
  files.contents["C:\\P\\..\\Winamp.m3u"] = long_path + std::string(200, 'y') + "\r\n";
  EXPECT_FALSE(playing_lyrics_path("t", "C:\\P\\", LookupSettings{}, player, files));
}

// With today's LRC files on, a missing lyrics file falls back to the ".lrc" beside it, on both
// sides and after the user folder's choice; off, the path stays as derived.
TEST(LrcFallback, LrcFileBesideAMissingLyricsFile) {
  struct Case {
    bool lrc_files;
    std::vector<std::string> existing;
    const char* lyrics;
  } cases[] = {
      {true, {"D:\\Songs\\Tune.lrc"}, "D:\\Songs\\Tune.lrc"},
      {true, {"D:\\Songs\\Tune.TXT", "D:\\Songs\\Tune.lrc"}, "D:\\Songs\\Tune.TXT"},
      {true, {}, "D:\\Songs\\Tune.TXT"},
      {false, {"D:\\Songs\\Tune.lrc"}, "D:\\Songs\\Tune.TXT"},
      {true, {"C:\\Lyrics\\Songs\\Tune.TXT", "D:\\Songs\\Tune.lrc"}, "C:\\Lyrics\\Songs\\Tune.TXT"},
      {true, {"C:\\Lyrics\\Songs\\Tune.lrc"}, "D:\\Songs\\Tune.TXT"},  // beside the derived path only
  };
  for (const Case& c : cases) {
    FakePlayer player;
    FakeFiles files;
    for (const std::string& path : c.existing) files.add(path);
    LookupSettings settings;
    settings.lrc_files = c.lrc_files;
    // Set in every row, so C:\Lyrics\Songs\Tune.TXT is tried first. If it is missing the path
    // stays D:\Songs\Tune.TXT, and only then is the .lrc beside that one considered.
    settings.user_folder = "C:\\Lyrics";
    const char* title = "1. D:\\Songs\\Tune.mp3 - Winamp";
    const auto found = find_lyrics_file(title, settings, player, files);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->lyrics_path, c.lyrics);
    // The title shows an .mp3 path, so the editor needs no playlist and must agree with the
    // display in each row.
    EXPECT_EQ(playing_lyrics_path(title, "C:\\W\\Plugins\\", settings, player, files), c.lyrics);
  }
}

// The byte E4 stands for a letter outside ASCII and must pass unchanged, as must the colon,
// backslash and digit; changing such bytes could damage paths in a multi-byte code page.
TEST(Upper, OnlyAsciiLetters) { EXPECT_EQ(ascii_upper("ab\xe4z:\\1"), "AB\xe4Z:\\1"); }

}  // namespace
