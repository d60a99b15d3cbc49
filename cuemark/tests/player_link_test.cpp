// The editor's player link: its settings file and keys, the once-per-second tag rule, and the
// command line that starts the text editor.
#include "cuemark/player_link.h"

#include <gtest/gtest.h>

#include "common/testing/lyrics_fakes.h"
#include "cuemark/editor_texts.h"

namespace {


// A player whose answers the test sets through public fields. It also counts requests for the
// output time, so a test can prove that none was made.
class ScriptedPlayer : public TagPlayer {
 public:
  bool running = true;
  // A negative time is reported by the tagger as not_playing.
  int position = -1;
  int queries = 0;
  bool present() override { return running; }
  int output_time_ms() override {
    ++queries;
    return position;
  }
};

// Comes back with nothing selected; a test that wants to tag must select a row first.
LyricsDocument three_rows() {
  MemoryStream s("a\r\nb\r\nc");
  LyricsDocument d;
  d.load(s.get());
  return d;
}

// The two folders differ, yet both calls arrive at the same file: beside the program in one case,
// one level down in the other.
TEST(EditorSettings, FileBesideTheProgramOrInPlugins) {
  EXPECT_EQ(editor_settings_path("C:\\Winamp\\Plugins\\", true), "C:\\Winamp\\Plugins\\plugin.ini");
  EXPECT_EQ(editor_settings_path("C:\\Winamp\\", false), "C:\\Winamp\\Plugins\\plugin.ini");
}

// An absent or empty LastPathNo gives the default 1, while text that is no number gives 0.
TEST(EditorSettings, ExtensionUserFolderAndPathCount) {
  struct Case {
    const char* ext;
    const char* folder;
    const char* last;
    const char* want_ext;
    int want_last;
  } cases[] = {
      {nullptr, nullptr, nullptr, "TXT", 1},
      {"", "", "", "TXT", 1},
      {" LRC", "C:\\Lyrics", "2", "TXT", 2},
      {"LRCX", "C:\\Lyrics", "12", "LRC", 12},
      {"lr", nullptr, "x", "lr", 0},
  };
  for (const Case& c : cases) {
    MemorySettings store;
    // A null entry leaves the key out of the store, which is a different case from storing an
    // empty string.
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
  // The folder has 54 characters, well under the 511 that are kept, so it must come back whole.
  const std::string folder = "D:\\A very long folder name\\for the lyrics of all songs";
  store.set_string("Zovede Duzuvirar", "UserLrcPath", folder.c_str());
  EXPECT_EQ(read_editor_lookup_settings(store).user_folder, folder);
}

// One tagger and one document pass through all the steps, so each step depends on those before it.
// Positions are milliseconds and only whole seconds count: 5200 and 5900 are both second 5, while
// 6000 is a new one.
TEST(TimeTag, OncePerPlaybackSecond) {
  ScriptedPlayer player;
  LyricsDocument d = three_rows();
  TimeTagger tagger;
  d.select(0);
  struct Step {
    bool running;
    int position;
    TagResult result;
    int selected_after;
  } steps[] = {
      {false, 5000, TagResult::no_player, 0},
      {true, -1, TagResult::not_playing, 0},
      {true, 500, TagResult::same_second, 0},  // the first second cannot be tagged yet
      {true, 5200, TagResult::tagged, 1},
      {true, 5900, TagResult::same_second, 1},  // twice in one second tags once
      {true, 6000, TagResult::tagged, 2},
      {true, 65000, TagResult::tagged, -1},
      {true, 70000, TagResult::no_selection, -1},
  };
  for (const Step& s : steps) {
    player.running = s.running;
    player.position = s.position;
    EXPECT_EQ(tagger.time_tag_now(player, d), s.result) << s.position;
    EXPECT_EQ(d.selected(), s.selected_after) << s.position;
  }
  EXPECT_EQ(d.rows(), (std::vector<std::string>{"[00:05]a", "[00:06]b", "[01:05]c"}));
  // The last step, at 70 seconds, had no row to tag, so the remembered second is still 65.
  EXPECT_EQ(tagger.last_tagged_second(), 65);
  // Going back to an earlier second tags again.
  d.select(0);
  // Second 5 differs from the remembered 65, which is enough to tag again; the new tag goes in
  // front of the old one.
  player.position = 5000;
  EXPECT_EQ(tagger.time_tag_now(player, d), TagResult::tagged);
  EXPECT_EQ(d.rows()[0], "[00:05][00:05]a");
}

// The player runs and has a valid time, so the missing selection is the one thing that can stop
// the tag. A query count of 0 shows that the selection is checked before the time is asked for.
TEST(TimeTag, NoOutputTimeQueryWithoutASelection) {
  ScriptedPlayer player;
  player.position = 9000;
  LyricsDocument d = three_rows();
  TimeTagger tagger;
  EXPECT_EQ(tagger.time_tag_now(player, d), TagResult::no_selection);
  EXPECT_EQ(player.queries, 0);
}

// An empty path must still give a pair of quotes, otherwise the argument would vanish from the
// command line.
TEST(Notepad, PathIsOneQuotedArgument) {
  struct Case {
    const char* path;
    const char* quoted;
  } cases[] = {
      {"C:\\Lyrics\\My Song.TXT", "\"C:\\Lyrics\\My Song.TXT\""},
      {"plain.txt", "\"plain.txt\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\dir\\", "\"C:\\dir\\\\\""},
      {"C:\\x\\\"y", "\"C:\\x\\\\\\\"y\""},
  };
  // The path is printed on a mismatch to tell which case failed.
  for (const Case& c : cases) EXPECT_EQ(quote_argument(c.path), c.quoted) << c.path;
  EXPECT_EQ(notepad_command_line("D:\\My Lyrics\\a b.txt"), "notepad.exe \"D:\\My Lyrics\\a b.txt\"");
}

// The first loop expects a text for each cause that has one, and "other" must give null in both
// languages.
TEST(EditorTexts, EveryExecFailureHasItsText) {
  for (bool chinese : {false, true}) {
    const EditorTexts& t = editor_texts(chinese);
    for (ExecFailure f : {ExecFailure::not_found, ExecFailure::no_memory, ExecFailure::invalid_argument,
                          ExecFailure::too_long, ExecFailure::bad_format})
      EXPECT_NE(exec_failure_text(t, f), nullptr);
    EXPECT_EQ(exec_failure_text(t, ExecFailure::other), nullptr);
  }
  // Comparing one actual string also catches texts that are present but paired with the wrong
  // cause.
  EXPECT_STREQ(exec_failure_text(editor_texts(false), ExecFailure::not_found), "Notepad.exe not found");
}

}  // namespace
