// Where the editor finds the display's settings file, and the keys it reads from it.
#include "cuemark/editor_settings.h"

#include <gtest/gtest.h>

#include "common/testing/lyrics_fakes.h"

namespace {

// Only text is joined here, so neither folder has to exist; the flag takes the place of a file
// check.
TEST(EditorSettings, FileBesideTheProgramOrInPlugins) {
  EXPECT_EQ(editor_settings_path("C:\\Winamp\\Plugins\\", true), "C:\\Winamp\\Plugins\\plugin.ini");
  EXPECT_EQ(editor_settings_path("C:\\Winamp\\", false), "C:\\Winamp\\Plugins\\plugin.ini");
}

TEST(EditorSettings, ExtensionUserFolderAndPathCount) {
  // A null pointer leaves the key unset, while "" stores it empty; both have to give the defaults.
  struct Case {
    const char* ext;
    const char* folder;
    const char* last;
    const char* want_ext;
    // Text that is not a number, such as "x", reads as 0, not as the default 1, which is kept for
    // a missing or empty value.
    int want_last;
  } cases[] = {
      {nullptr, nullptr, nullptr, "TXT", 1},
      {"", "", "", "TXT", 1},
      {" LRC", "C:\\Lyrics", "2", "TXT", 2},
      {"LRCX", "C:\\Lyrics", "12", "LRC", 12},
      {"lr", nullptr, "x", "lr", 0},
  };
  for (const Case& c : cases) {
    // A new store for each case, so a key that one case leaves out cannot keep the value of the
    // case before.
    MemorySettings store;
    if (c.ext) store.set_string("Zovede Duzuvirar", "ExtFname", c.ext);
    if (c.folder) store.set_string("Zovede Duzuvirar", "UserLrcPath", c.folder);
    if (c.last) store.set_string("Zovede Duzuvirar", "LastPathNo", c.last);
    const LookupSettings s = read_editor_lookup_settings(store);
    EXPECT_EQ(s.extension, c.want_ext);
    EXPECT_EQ(s.user_folder, c.folder ? c.folder : "");
    EXPECT_EQ(s.last_path_no, c.want_last);
  }
  // A long user folder is taken as the display takes it, so both look in the same place.
  MemorySettings store;
  // Well below the limit of 511 bytes, so it has to come back uncut.
  const std::string folder = "D:\\A very long folder name\\for the lyrics of all songs";
  store.set_string("Zovede Duzuvirar", "UserLrcPath", folder.c_str());
  EXPECT_EQ(read_editor_lookup_settings(store).user_folder, folder);
}

TEST(EditorSettings, TodaysLrcFilesAsTheDisplayReadsThem) {
  // Any number but 0 turns the setting on, as "2" shows; a missing key and "x" both leave it off.
  struct Case {
    const char* value;
    bool lrc;
  } cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"2", true}, {"x", false}};
  for (const Case& c : cases) {
    MemorySettings store;
    if (c.value) store.set_string("Zovede Duzuvirar", "LrcTags", c.value);
    EXPECT_EQ(read_editor_lookup_settings(store).lrc_files, c.lrc) << (c.value ? c.value : "missing");
  }
}

}  // namespace
