/*
 * Checks how list files turn into song lists and back, almost wholly on fakes held in memory; one
 * test writes to a real temporary folder. The fixture's tests load or save through the fake files
 * and then compare the paths in the list, the questions the asker recorded and the file errors it
 * was told. A song path has to exist in the fake files, or loading asks about it. The asker
 * answers from `script` first and then from `fallback`, which starts as Yes. The remaining tests
 * call the line splitter, the time parser, the path functions and the message text directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "soiree/extended_list.h"
#include "soiree/song_list.h"
#include "soiree/std_services.h"
#include "soiree/tests/fakes.h"

using namespace soiree_test;

namespace {

std::vector<std::string> paths(const SongList& l) {
  std::vector<std::string> out;
  for (const auto& e : l.entries()) out.push_back(e.path);
  return out;
}

// A CR alone does not end a line, an empty line in the middle counts, and a NUL is an ordinary
// byte. The NUL case gives its length explicitly, because a string built from the bare literal
// would stop at the NUL.
TEST(ListLines, LineEndsAndTheEmptyRemainder) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\rb\r\n", {"a\rb"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_list_lines(c.bytes), c.lines);
    // Counting and splitting are separate functions and must agree on what a line is.
    EXPECT_EQ(count_list_lines(c.bytes), c.lines.size());
  }
}

// Short and odd lines still give a time: "12" is expected as hour 12 and second 12 with minute 0,
// and letters count as 0, so "ab1234" is 00:12:34. Spaces around the digits are dropped, and a
// line of spaces alone means no start time.
TEST(ListLines, ScheduleTimeLines) {
  struct Case {
    const char* line;
    bool timed;
    int h, m, s;
  } cases[] = {
      {"200000", true, 20, 0, 0}, {" 073009 ", true, 7, 30, 9}, {"", false, 0, 0, 0},
      {"   ", false, 0, 0, 0},    {"12", true, 12, 0, 12},       {"ab1234", true, 0, 12, 34},
  };
  for (const Case& c : cases) {
    // Starting at -1, which no case expects, shows up an output the parser never set.
    int h = -1, m = -1, s = -1;
    EXPECT_EQ(parse_schedule_time(c.line, h, m, s), c.timed) << c.line;
    if (c.timed) {
      EXPECT_EQ(h, c.h) << c.line;
      EXPECT_EQ(m, c.m) << c.line;
      EXPECT_EQ(s, c.s) << c.line;
    }
  }
}

class ListFileTest : public ::testing::Test {
 protected:
  // Declared before the lists, since members are built in this order and services() hands them
  // pointers into `fx`.
  ListFixture fx;
  SongList list{ListKind::Songs, fx.services()};
  SongList schedule{ListKind::Schedule, fx.services()};
};

TEST_F(ListFileTest, SavedListLoadsBackWithoutQuestions) {
  for (const char* p : {"C:\\m\\a.mp3", "C:\\m\\b.mp3", "C:\\m\\\xe9t\xe9.mp3"}) {
    // The file must exist before AddSong, or the list would ask about a missing song.
    fx.files.add(p, 32000);
    list.AddSong(p, nullptr);
  }
  ASSERT_TRUE(list.SaveList("C:\\lists\\party.pli"));
  EXPECT_EQ(fx.files.files["C:\\lists\\party.pli"], "C:\\m\\a.mp3\r\nC:\\m\\b.mp3\r\nC:\\m\\\xe9t\xe9.mp3\r\n");
  EXPECT_EQ(list.file_title(), "party.pli");
  EXPECT_EQ(list.file_path(), "C:\\lists\\party.pli");

  SongList again(ListKind::Songs, fx.services());
  ASSERT_TRUE(again.LoadList("C:\\lists\\party.pli", nullptr));
  EXPECT_EQ(paths(again), paths(list));
  // Neither adding, saving nor loading into the empty second list may ask anything, as all three
  // songs exist and none is a duplicate.
  EXPECT_TRUE(fx.asker.asked.empty());
  EXPECT_EQ(again.file_title(), "party.pli");
}

// Soiree's own lists hold paths only: a header line in a ".pli" file is asked about like a missing
// song, and No goes on.
TEST_F(ListFileTest, PliHeaderIsOfferedAsAMissingSongAndNoGoesOn) {
  fx.files.add("C:\\a.mp3", 1);
  fx.files.add("C:\\b.mp3", 1);
  fx.files.files["C:\\x.pli"] = "\xEF\xBB\xBF#EXTM3U\r\nC:\\a.mp3\r\n#EXTINF:1,b\nC:\\b.mp3";
  // No to the retry question skips the line; the asker's default would be Yes.
  fx.asker.fallback = Answer::No;
  ASSERT_TRUE(list.LoadList("C:\\x.pli", nullptr));
  EXPECT_EQ(paths(list), (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3"}));
  // The byte order mark stays in the first question, because a ".pli" line is taken as it stands.
  // The last song loads although its line has no end.
  EXPECT_EQ(fx.asker.texts(), (std::vector<std::string>{"'\xEF\xBB\xBF#EXTM3U'\r\rFile was not found! Retry?",
                                                         "'#EXTINF:1,b'\r\rFile was not found! Retry?"}));
}

// Extended playlists as players write them, and the songs each yields.
TEST_F(ListFileTest, ExtendedListsYieldTheirSongs) {
  // Both spellings of the accented name exist, the single code page byte E9 and the two bytes C3
  // A9. A wrong conversion would therefore load the other file without a question and be caught by
  // the comparison of paths.
  for (const char* p : {"C:\\Songs\\a.mp3", "D:\\Music\\Lists\\b.mp3", "D:\\Music\\Lists\\sub\\c.mp3",
                        "D:\\Music\\other\\d.mp3", "D:\\top\\e.mp3", "\\\\nas\\music\\f.mp3", "D:\\Music\\Lists\\Caf\xe9.mp3",
                        "D:\\Music\\Lists\\\x80uro 1\xbd.mp3", "D:\\Music\\Lists\\Caf\xc3\xa9.mp3"})
    fx.files.add(p, 16000);
  const std::string extinf = "#EXTINF:215,Artist - Title\r\n";
  // `songs` is what loading must yield, in order. Relative lines start from the list's folder:
  // "..\other\.\d.mp3" in D:\Music\Lists becomes D:\Music\other\d.mp3, and "\top\e.mp3" starts
  // from the root of D:. Some literals below are split before a "d", since it is a hex digit and
  // would be read as part of the escape.
  struct Case {
    const char* what;
    std::string list, bytes;
    std::vector<std::string> songs;
    std::vector<std::string> unconvertible;  // named in the one message
  } cases[] = {
      {"m3u with BOM, header, titles, a comment, absolute and relative paths", "D:\\Music\\Lists\\party.m3u",
       "\xEF\xBB\xBF#EXTM3U\r\n" + extinf + "C:\\Songs\\a.mp3\r\n# picked by Ann\r\n" + extinf + "b.mp3\r\n" + extinf +
           "sub/c.mp3\r\n..\\other\\.\\d.mp3\r\n\\top\\e.mp3\r\n\\\\nas\\music\\f.mp3\r\n",
       {"C:\\Songs\\a.mp3", "D:\\Music\\Lists\\b.mp3", "D:\\Music\\Lists\\sub\\c.mp3", "D:\\Music\\other\\d.mp3",
        "D:\\top\\e.mp3", "\\\\nas\\music\\f.mp3"},
       {}},
      {"upper-case extension, LF line ends, no end after the last line", "D:\\Music\\Lists\\LIST.M3U",
       "#EXTM3U\n#EXTINF:-1,b\nb.mp3\n../../Music/Lists/sub/c.mp3", {"D:\\Music\\Lists\\b.mp3", "D:\\Music\\Lists\\sub\\c.mp3"}, {}},
      {"m3u8: UTF-8 paths in the code page are converted, others named", "D:\\Music\\Lists\\world.m3u8",
       "\xEF\xBB\xBF#EXTM3U\r\n" + extinf + "Caf\xC3\xA9.mp3\r\n\xE2\x82\xACuro 1\xC2\xBD.mp3\r\n" + extinf +
           "\xE6\x97\xA5\xE6\x9C\xAC.mp3\r\nC:\\Songs\\a.mp3\r\n\xC5\x81\xC3\xB3""d\xC5\xBA.mp3\r\n",
       {"D:\\Music\\Lists\\Caf\xe9.mp3", "D:\\Music\\Lists\\\x80uro 1\xbd.mp3", "C:\\Songs\\a.mp3"},
       {"\xE6\x97\xA5\xE6\x9C\xAC.mp3", "\xC5\x81\xC3\xB3""d\xC5\xBA.mp3"}},
      {"m3u8 without BOM, bytes that are no UTF-8", "D:\\Music\\Lists\\bad.m3u8", "b.mp3\r\nCaf\xe9.mp3\r\n",
       {"D:\\Music\\Lists\\b.mp3"}, {"Caf\xe9.mp3"}},
      {"m3u paths are bytes of the code page as they stand", "D:\\Music\\Lists\\ansi.m3u",
       "Caf\xe9.mp3\r\nCaf\xC3\xA9.mp3\r\n", {"D:\\Music\\Lists\\Caf\xe9.mp3", "D:\\Music\\Lists\\Caf\xc3\xa9.mp3"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The asker is shared by all cases, so what the previous one recorded has to go.
    fx.asker.asked.clear();
    fx.asker.told_utf8.clear();
    fx.files.files[c.list] = c.bytes;
    // A fresh list for each case is empty, so loading does not ask whether to replace its content.
    SongList l(ListKind::Songs, fx.services());
    ASSERT_TRUE(l.LoadList(c.list, nullptr));
    EXPECT_EQ(paths(l), c.songs);
    // The streamed text is evaluated only when the check fails, so asked[0] is not touched while
    // the vector is empty.
    EXPECT_TRUE(fx.asker.asked.empty()) << fx.asker.asked[0].text;
    if (c.unconvertible.empty()) {
      EXPECT_TRUE(fx.asker.told_utf8.empty());
    } else {
      // One message for the whole file, however many paths it names, and each stands there in its
      // original bytes between quotes.
      EXPECT_EQ(fx.asker.told_utf8, std::vector<std::string>{unconvertible_paths_text(c.unconvertible)});
      for (const std::string& p : c.unconvertible) EXPECT_NE(fx.asker.told_utf8[0].find("'" + p + "'"), std::string::npos);
    }
    // Soiree writes what it read in its own form: one full path a line.
    ASSERT_TRUE(l.SaveList("D:\\Music\\Lists\\again.pli"));
    std::string own;
    // The saved form has no header and no titles, and relative lines have become full paths.
    for (const std::string& p : c.songs) own += p + "\r\n";
    EXPECT_EQ(fx.files.files["D:\\Music\\Lists\\again.pli"], own);
  }
}

// The root that ".." cannot pass and that a leading backslash starts from is the drive, or server
// and share: "\a.mp3" in a list on \\nas\share gives \\nas\share\a.mp3. Lines with their own drive
// or a web address keep their target, and a list named without a folder adds nothing to its songs.
TEST(ExtendedList, SongPathsInAList) {
  struct Case {
    const char* list;
    const char* line;
    const char* path;
  } cases[] = {
      {"D:\\L\\x.m3u", "a.mp3", "D:\\L\\a.mp3"},
      {"D:\\L\\x.m3u", "..\\..\\..\\a.mp3", "D:\\a.mp3"},  // never above the root
      {"D:\\L\\x.m3u", "c:/music/a.mp3", "c:\\music\\a.mp3"},
      {"D:\\L\\x.m3u", "E:a.mp3", "E:a.mp3"},
      {"D:\\L\\x.m3u", "http://radio.example/stream.mp3", "http://radio.example/stream.mp3"},
      {"\\\\nas\\share\\L\\x.m3u", "\\a.mp3", "\\\\nas\\share\\a.mp3"},
      {"\\\\nas\\share\\L\\x.m3u", "b\\..\\a.mp3", "\\\\nas\\share\\L\\a.mp3"},
      {"x.m3u", "a.mp3", "a.mp3"},
      {"x.m3u", "\\a.mp3", "\\a.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(song_path_in_list(c.list, c.line), c.path) << c.list << " " << c.line;
  // The ending decides the form whatever its case; a name without an ending is a plain list.
  EXPECT_EQ(list_form("a.M3U8"), ListForm::M3u8);
  EXPECT_EQ(list_form("a.m3u"), ListForm::M3u);
  EXPECT_EQ(list_form("a.pli"), ListForm::Plain);
  EXPECT_EQ(list_form("last m&ain"), ListForm::Plain);
}

// A message names at most ten paths, and how many more there are.
TEST(ExtendedList, TheMessageOfManyPathsStaysShort) {
  std::vector<std::string> many;
  // Numbered from 0, so "song 9" is the tenth and last one named, and 25 - 10 leaves "15 more".
  for (int i = 0; i < 25; ++i) many.push_back("song " + std::to_string(i));
  const std::string text = unconvertible_paths_text(many);
  EXPECT_NE(text.find("'song 9'"), std::string::npos);
  // The closing quote matters: the search is for the exact name, not for a part of a longer one.
  EXPECT_EQ(text.find("'song 10'"), std::string::npos);
  EXPECT_NE(text.find("15 more"), std::string::npos);
}

TEST_F(ListFileTest, CancelOnALineEndsReadingKeepingWhatWasAdded) {
  fx.files.add("C:\\a.mp3", 1);
  fx.files.add("C:\\c.mp3", 1);
  fx.files.files["C:\\l.pli"] = "C:\\a.mp3\r\nC:\\gone.mp3\r\nC:\\c.mp3\r\n";
  // The one answer goes to the question about gone.mp3. c.mp3 exists but comes after it and is
  // never reached.
  fx.asker.script = {Answer::Cancel};
  // A cancelled reading still counts as loaded, unlike a Cancel on the replace question.
  EXPECT_TRUE(list.LoadList("C:\\l.pli", nullptr));
  EXPECT_EQ(paths(list), std::vector<std::string>{"C:\\a.mp3"});
}

// Yes empties the list first, No appends to it, and Cancel leaves it alone and makes LoadList
// return false.
TEST_F(ListFileTest, LoadIntoNonEmptyListAsksReplaceAppendOrCancel) {
  fx.files.add("C:\\a.mp3", 1);
  fx.files.add("C:\\b.mp3", 1);
  fx.files.files["C:\\l.pli"] = "C:\\b.mp3\r\n";
  struct Case {
    Answer answer;
    bool loaded;
    std::vector<std::string> after;
  } cases[] = {
      {Answer::No, true, {"C:\\a.mp3", "C:\\b.mp3"}},
      {Answer::Yes, true, {"C:\\b.mp3"}},
      {Answer::Cancel, false, {"C:\\a.mp3"}},
  };
  for (const Case& c : cases) {
    SongList l(ListKind::Songs, fx.services());
    l.AddSong("C:\\a.mp3", nullptr);
    // Cleared after AddSong, so that the first recorded question is the one from LoadList.
    fx.asker.asked.clear();
    fx.asker.script = {c.answer};
    EXPECT_EQ(l.LoadList("C:\\l.pli", nullptr), c.loaded);
    EXPECT_EQ(paths(l), c.after);
    // An ASSERT, because the lines below index the first question and must not run without one.
    ASSERT_FALSE(fx.asker.asked.empty());
    EXPECT_EQ(fx.asker.asked[0].text, "Replace current list content?");
    EXPECT_EQ(fx.asker.asked[0].icon, Icon::Exclamation);
  }
}

TEST_F(ListFileTest, MissingFileLoadsNothingSilentlyUnreadableIsReported) {
  EXPECT_FALSE(list.LoadList("C:\\none.pli", nullptr));
  EXPECT_TRUE(fx.asker.asked.empty());
  EXPECT_TRUE(fx.asker.file_errors.empty());
  fx.files.files["C:\\locked.pli"] = "x";
  // The fake looks at `locked` before the content, so this file counts as unreadable although it
  // has bytes.
  fx.files.locked = {"C:\\locked.pli"};
  EXPECT_FALSE(list.LoadList("C:\\locked.pli", nullptr));
  EXPECT_EQ(fx.asker.file_errors.size(), 1u);
  fx.files.unwritable = {"C:\\ro.pli"};
  EXPECT_FALSE(list.SaveList("C:\\ro.pli"));
  EXPECT_EQ(fx.asker.file_errors.size(), 2u);
  // Neither a failed load nor a failed save may become the list's remembered file.
  EXPECT_EQ(list.file_title(), "");
}

// A schedule file holds pairs of lines, a path and then its time, where an empty time line means
// no start time. The last path here has no second line and is dropped.
TEST_F(ListFileTest, ScheduleFileRoundTripAndLostLastPath) {
  // The length is estimated at 16000 bytes a second for this content, so 16000 * 61 bytes are 61
  // seconds, shown as 01:01.
  for (const char* p : {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"}) fx.files.add(p, 16000 * 61);
  fx.clock.set_local(9, 0, 0);
  fx.files.files["C:\\s.psc"] = "C:\\a.mp3\r\n200000\r\nC:\\b.mp3\r\n\r\nC:\\c.mp3\r\n";
  ASSERT_TRUE(schedule.LoadList("C:\\s.psc", nullptr));
  ASSERT_EQ(schedule.count(), 2);  // c has no time line
  // Only the time of day is stored in the file; the date comes from the clock's today. 20 * 3600 =
  // 72000 seconds after the day's start is 20:00.
  EXPECT_EQ(schedule.entry(0).start_time, fx.clock.day_start + 20 * 3600);
  EXPECT_EQ(schedule.entry(1).start_time, -1);
  EXPECT_EQ(schedule.line(0), "20:00:00\ta.mp3 (01:01)");
  EXPECT_EQ(schedule.line(1), "--:--:--\tb.mp3 (01:01)");
  ASSERT_TRUE(schedule.SaveList("C:\\t.psc"));
  // The entry without a start time still writes its empty line, which keeps the pairs in step when
  // the file is read again.
  EXPECT_EQ(fx.files.files["C:\\t.psc"], "C:\\a.mp3\r\n200000\r\nC:\\b.mp3\r\n\r\n");
  // Schedule lists take duplicates without asking.
  EXPECT_EQ(schedule.AddEntry("C:\\a.mp3"), kAdded);
  EXPECT_TRUE(fx.asker.asked.empty());
  // Index 2 is the duplicate just added. 01:02:03 is already past on a clock set to 09:00, and the
  // time is taken all the same.
  schedule.set_start_time(2, static_cast<int32_t>(fx.clock.today_at(1, 2, 3)));
  EXPECT_EQ(schedule.line(2), "01:02:03\ta.mp3 (01:01)");
}

// Hostile list files: every prefix of each fixture and seeded byte flips must load without
// crashing or growing beyond the lines the bytes hold.
TEST_F(ListFileTest, TruncatedAndFlippedFilesLoadSafely) {
  fx.files.add("C:\\a.mp3", 1);
  fx.files.add("C:\\b.mp3", 1);
  // Damaged paths name files that do not exist; No skips each of them.
  fx.asker.fallback = Answer::No;
  const std::string fixtures[] = {"C:\\a.mp3\r\n200000\r\nC:\\b.mp3\r\n\r\n", "C:\\a.mp3\r\nC:\\b.mp3\r\n#EXTM3U\n\n\n"};
  // The fixed seed gives the same damaged files on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (const std::string& f : fixtures) {
    std::vector<std::string> inputs;
    // n runs up to the full size, so the empty file and the undamaged one are both among the
    // inputs. Each fixture has 30 bytes and gives 31 prefixes, and with the 300 damaged copies 331
    // inputs.
    for (size_t n = 0; n <= f.size(); ++n) inputs.push_back(f.substr(0, n));
    for (int k = 0; k < 300; ++k) {
      std::string b = f;
      for (int flips = 0; flips < 4; ++flips) b[rng() % b.size()] = static_cast<char>(rng() & 0xFF);
      inputs.push_back(b);
    }
    for (const std::string& in : inputs) {
      for (ListKind kind : {ListKind::Songs, ListKind::Schedule}) {
        fx.files.files["C:\\f.pli"] = in;
        SongList l(kind, fx.services());
        l.LoadList("C:\\f.pli", nullptr);
        // No line may yield more than one entry, in either kind of list.
        EXPECT_LE(static_cast<size_t>(l.count()), split_list_lines(in).size());
        // These two are the only songs the fake files hold, so any other path in the list would be
        // one that was never found.
        for (int i = 0; i < l.count(); ++i) EXPECT_TRUE(l.entry(i).path == "C:\\a.mp3" || l.entry(i).path == "C:\\b.mp3");
      }
    }
  }
  // Beyond the size limit the file is refused as unreadable.
  fx.files.files["C:\\huge.pli"] = std::string(kMaxListFileBytes + 1, 'a');
  SongList l(ListKind::Songs, fx.services());
  EXPECT_FALSE(l.LoadList("C:\\huge.pli", nullptr));
  // The errors were not cleared since the start, so a count of 1 also proves that none of the
  // damaged files above was reported as unreadable.
  EXPECT_EQ(fx.asker.file_errors.size(), 1u);
}

TEST(StdFileSystem, FailedSaveLeavesTheOldListIntact) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("soiree_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + std::to_string(reinterpret_cast<uintptr_t>(&dir) & 0xFFFF));
  fs::create_directories(dir);
  const std::string path = (dir / "last main").string();
  StdFileSystem files;
  std::string reason;
  ASSERT_TRUE(files.write_replace(path, "old\r\n", reason));
  // The second write goes over an existing file, which the first one did not have to.
  ASSERT_TRUE(files.write_replace(path, "new\r\n", reason));
  std::string bytes;
  ASSERT_EQ(files.read_all(path, 100, bytes, reason), ReadStatus::Ok);
  EXPECT_EQ(bytes, "new\r\n");
  // The temporary file cannot be made: the write fails and the list file keeps its content.
  fs::create_directory(PlatformFileSystem::temporary_for(path));
  // A folder now has the temporary file's name, so opening that for writing fails before the list
  // file is touched.
  EXPECT_FALSE(files.write_replace(path, "lost?\r\n", reason));
  EXPECT_FALSE(reason.empty());
  ASSERT_EQ(files.read_all(path, 100, bytes, reason), ReadStatus::Ok);
  EXPECT_EQ(bytes, "new\r\n");
  // The file has 5 bytes, "new" with CR and LF, which is over the limit of 2.
  EXPECT_EQ(files.read_all(path, 2, bytes, reason), ReadStatus::TooLarge);
  EXPECT_EQ(files.file_size(path), 5);
  EXPECT_FALSE(files.file_size((dir / "none").string()));
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A file that cannot be read leaves the list as it was, also after "Replace? Yes"; a file of more
// lines than a list takes (millions of empty lines fit in the size limit) is refused before a
// single line becomes a song or a question.
TEST_F(ListFileTest, UnusableFileKeepsTheListAfterReplaceYes) {
  fx.files.add("C:\\a.mp3", 1);
  fx.files.files["C:\\locked.pli"] = "C:\\a.mp3\r\n";
  fx.files.locked = {"C:\\locked.pli"};
  // One line over the limit but only 100001 bytes, far below the size limit, so it is the line
  // count that refuses it.
  fx.files.files["C:\\empty_lines.pli"] = std::string(kMaxListLines + 1, '\n');
  std::string longest;
  // Exactly the most lines allowed, all naming one song, so this file must still load.
  for (size_t i = 0; i < kMaxListLines; ++i) longest += "C:\\a.mp3\n";
  fx.files.files["C:\\longest.pli"] = longest;
  struct Case {
    const char* path;
    bool loaded;
    int count;  // entries after loading
  } cases[] = {{"C:\\locked.pli", false, 1}, {"C:\\empty_lines.pli", false, 1}, {"C:\\longest.pli", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    fx.asker.asked.clear();
    fx.asker.file_errors.clear();
    // Set before AddSong below, which must ask nothing, or it would use up the Yes meant for the
    // replace question.
    fx.asker.script = {Answer::Yes};  // replace
    fx.asker.fallback = Answer::No;   // a duplicate is not added again
    SongList l(ListKind::Songs, fx.services());
    ASSERT_EQ(l.AddSong("C:\\a.mp3", nullptr), kAdded);
    EXPECT_EQ(l.LoadList(c.path, nullptr), c.loaded);
    // For the refused files the one entry is the old song, kept despite the Yes. For the long file
    // it is the song of its first line.
    EXPECT_EQ(l.count(), c.count);
    EXPECT_EQ(fx.asker.file_errors.size(), c.loaded ? 0u : 1u);
    // Replace, then the duplicate question for each line after the first.
    EXPECT_EQ(fx.asker.asked.size(), c.loaded ? kMaxListLines : 1u);
  }
}

}  // namespace
