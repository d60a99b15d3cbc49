/*
 * Checks the song list's texts, its questions before an add, its moves and its shuffle, using fake
 * files and an asker that replies from a script. An add goes through the file check, the duplicate
 * check and the check against the played list, and its result tells the caller whether to go on,
 * skip the song or drop the rest of a batch. Tests load the script before the call and afterwards
 * compare the questions asked, so an unexpected question shows up as well as a missing one.
 * Entries are compared by path, in order, because the moves and the shuffle must keep entry, line
 * text and selection together.
 */
#include "soiree/song_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "soiree/tests/fakes.h"

using namespace soiree_test;

namespace {

class SongListTest : public ::testing::Test {
 protected:
  ListFixture fx;
  SongList list{ListKind::Songs, fx.services()};
  SongList played{ListKind::Songs, fx.services()};
  // Marks the list as the played one, which makes it accept repeated songs without a question and
  // take moved songs at its top.
  void SetUp() override { played.set_played(true); }

  std::vector<std::string> paths(const SongList& l) {
    std::vector<std::string> out;
    for (const auto& e : l.entries()) out.push_back(e.path);
    return out;
  }
  // Gives each file a length of one second. The asserts expect kAdded with no scripted answer, so
  // the paths must be new to the list and their names absent from the played list.
  void add_files(std::initializer_list<const char*> ps) {
    for (const char* p : ps) {
      fx.files.add(p, 16000);
      ASSERT_EQ(list.AddSong(p, &played), kAdded);
    }
  }
};

TEST_F(SongListTest, LineTextsOfSongsAndLengthsFromSize) {
  // Lengths are whole seconds at 16000 bytes each, rounded down: 4000000 bytes are 250 s, or
  // 04:10, and the 15999 spare bytes in the third case do not make 754 s into 755.
  struct Case {
    size_t bytes;
    const char* line;
  } cases[] = {
      {0, "a.mp3 (00:00)"},
      {4000000, "a.mp3 (04:10)"},
      {754 * 16000 + 15999, "a.mp3 (12:34)"},
      {6000 * 16000, "a.mp3 (100:00)"},  // minutes are not capped at 99
  };
  for (const Case& c : cases) {
    // A fresh list for each case, since the same path a second time would raise the duplicate
    // question.
    SongList l(ListKind::Songs, fx.services());
    fx.files.add("C:\\m\\a.mp3", c.bytes);
    ASSERT_EQ(l.AddSong("C:\\m\\a.mp3", nullptr), kAdded);
    EXPECT_EQ(l.line(0), c.line) << c.bytes;
    EXPECT_EQ(l.entry(0).name, "a.mp3");
    EXPECT_EQ(l.entry(0).start_time, -1);
    EXPECT_EQ(l.selection(), 0);
  }
  // Only the backslash separates folders; huge files do not wrap around.
  EXPECT_EQ(name_of_path("C:/m/x.mp3"), "C:/m/x.mp3");
  EXPECT_EQ(name_of_path("noslash.mp3"), "noslash.mp3");
  // 3000000000 does not fit in a signed 32-bit integer, so the division has to be done in 64 bits.
  EXPECT_EQ(length_from_size(3000000000LL), 187500);
  // 2^62 / 16000 is far above the 32-bit range, and the result is held at the largest int.
  EXPECT_EQ(length_from_size(1LL << 62), 2147483647);
}

TEST_F(SongListTest, ScheduleLineTexts) {
  SongList s(ListKind::Schedule, fx.services());
  SongEntry e{"C:\\x\\b.mp3", "b.mp3", 754, -1};
  // A start time of -1 prints as dashes of the same width as a time, followed by a tab before the
  // song text.
  EXPECT_EQ(schedule_line_text(e, fx.clock), "--:--:--\tb.mp3 (12:34)");
  e.start_time = static_cast<int32_t>(fx.clock.day_start + 7 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(schedule_line_text(e, fx.clock), "07:05:09\tb.mp3 (12:34)");
  // The same time with no colons, two digits for each part.
  EXPECT_EQ(schedule_time_digits(e, fx.clock), "070509");
}

TEST_F(SongListTest, DropOfFiveWithCancelOnTheThirdAddsTheFirstTwo) {
  add_files({"C:\\old\\c.mp3"});
  for (const char* p : {"C:\\d\\a.mp3", "C:\\d\\b.mp3", "C:\\d\\d.mp3", "C:\\d\\e.mp3"}) fx.files.add(p, 100);
  fx.asker.script = {Answer::Cancel};
  // The first two paths are added, then c.mp3 is found to be in the list already. Cancel ends the
  // whole batch, so d.mp3 and e.mp3 are not tried, but what was added before it stays. The return
  // value counts those two.
  const int added = list.add_files({"C:\\d\\a.mp3", "C:\\d\\b.mp3", "C:\\old\\c.mp3", "C:\\d\\d.mp3", "C:\\d\\e.mp3"}, &played);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(paths(list), (std::vector<std::string>{"C:\\old\\c.mp3", "C:\\d\\a.mp3", "C:\\d\\b.mp3"}));
  ASSERT_EQ(fx.asker.asked.size(), 1u);
  EXPECT_EQ(fx.asker.asked[0].text, "'c.mp3'\r\rAlready in this list. Want to add it anyway?");
  EXPECT_EQ(fx.asker.asked[0].buttons, Buttons::YesNoCancel);
  EXPECT_TRUE(fx.asker.asked[0].bring_to_front);
}

TEST_F(SongListTest, PlayedCheckComparesNamesExactlyAndAsksPerPlayedEntry) {
  for (const char* p : {"C:\\a\\song.mp3", "D:\\b\\song.mp3", "C:\\n\\song.mp3", "C:\\n\\SONG.mp3"}) fx.files.add(p, 10);
  ASSERT_EQ(played.AddSong("C:\\a\\song.mp3", nullptr), kAdded);
  ASSERT_EQ(played.AddSong("D:\\b\\song.mp3", nullptr), kAdded);  // played twice: no question in the played list
  EXPECT_TRUE(fx.asker.asked.empty());

  // Both played entries are named song.mp3 in other folders, so the new song raises one question
  // for each. Yes moves on to the next match, No skips the song, and Cancel ends the checks at
  // once, leaving the second question unasked.
  struct Case {
    std::vector<Answer> answers;
    int result;
    size_t questions;
  } cases[] = {
      {{Answer::Yes, Answer::Yes}, kAdded, 2},
      {{Answer::Yes, Answer::No}, kSkipped, 2},
      {{Answer::Cancel}, kCancelled, 1},
  };
  for (const Case& c : cases) {
    // Starts empty so that the duplicate check stays quiet and only the played questions are
    // counted.
    SongList l(ListKind::Songs, fx.services());
    fx.asker.asked.clear();
    fx.asker.script.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(l.AddSong("C:\\n\\song.mp3", &played), c.result);
    ASSERT_EQ(fx.asker.asked.size(), c.questions);
    // The blank after the closing quote belongs to this text; the question about a duplicate has
    // none.
    EXPECT_EQ(fx.asker.asked[0].text, "'song.mp3' \r\rAlready played. Do you want to add it anyway?");
  }
  // Another letter case is another name and another path.
  fx.asker.asked.clear();
  SongList l(ListKind::Songs, fx.services());
  EXPECT_EQ(l.AddSong("C:\\n\\SONG.mp3", &played), kAdded);
  fx.asker.script = {Answer::No};
  EXPECT_EQ(l.AddSong("C:\\N\\SONG.mp3", &played), kSkipped);  // not found, but not a duplicate
  EXPECT_EQ(fx.asker.texts(), std::vector<std::string>{"'C:\\N\\SONG.mp3'\r\rFile was not found! Retry?"});
}

TEST_F(SongListTest, MissingFileRetryQuestion) {
  // Makes the file appear while the question is open, so the retry after Yes succeeds and reads
  // 32000 bytes as 2 seconds.
  fx.asker.on_ask = [&](const Question&) { fx.files.add("C:\\late.mp3", 32000); };
  fx.asker.script = {Answer::Yes};
  EXPECT_EQ(list.AddSong("C:\\late.mp3", nullptr), kAdded);
  EXPECT_EQ(list.entry(0).length, 2);
  // Cleared so that the next question does not create a file again.
  fx.asker.on_ask = nullptr;
  fx.asker.script = {Answer::Cancel};
  EXPECT_EQ(list.AddSong("C:\\never.mp3", nullptr), kCancelled);
  // A file that exists but cannot be opened leads to the same question as a missing one.
  fx.files.locked = {"C:\\locked.mp3"};
  fx.files.add("C:\\locked.mp3", 10);
  fx.asker.script = {Answer::No};
  EXPECT_EQ(list.AddSong("C:\\locked.mp3", nullptr), kSkipped);
  EXPECT_EQ(list.count(), 1);
}

TEST_F(SongListTest, MovesAtTheEndsAndWithoutSelectionChangeNothing) {
  add_files({"C:\\1", "C:\\2", "C:\\3"});
  const auto before = paths(list);
  list.select(0);
  list.up();
  EXPECT_EQ(paths(list), before);
  list.select(2);
  list.down();
  EXPECT_EQ(paths(list), before);
  list.select(-1);
  // With nothing selected these have no entry to act on and must leave the order alone.
  for (auto op : {&SongList::up, &SongList::down, &SongList::top, &SongList::bottom, &SongList::delete_selected})
    (list.*op)();
  EXPECT_EQ(paths(list), before);

  list.select(1);
  list.up();
  EXPECT_EQ(paths(list), (std::vector<std::string>{"C:\\2", "C:\\1", "C:\\3"}));
  EXPECT_EQ(list.selection(), 0);
  list.down();
  EXPECT_EQ(list.selection(), 1);
  list.select(2);
  // The entry is taken out and put in front, so the others shift down by one: 1, 2, 3 becomes 3,
  // 1, 2, where a swap would have given 3, 2, 1. The selection goes with the moved entry.
  list.top();
  EXPECT_EQ(paths(list), (std::vector<std::string>{"C:\\3", "C:\\1", "C:\\2"}));
  EXPECT_EQ(list.selection(), 0);
  list.bottom();
  EXPECT_EQ(paths(list), (std::vector<std::string>{"C:\\1", "C:\\2", "C:\\3"}));
  EXPECT_EQ(list.selection(), 2);
  EXPECT_EQ(list.line(2), "3 (00:01)");
}

TEST_F(SongListTest, DeleteKeepsIndexRemoveClearsSelectionDragMovesEntry) {
  add_files({"C:\\1", "C:\\2", "C:\\3", "C:\\4"});
  list.select(1);
  list.delete_selected();
  EXPECT_EQ(paths(list), (std::vector<std::string>{"C:\\1", "C:\\3", "C:\\4"}));
  // The index stays at 1 and now points to the entry that followed the deleted one. Deleting the
  // last entry leaves nothing at that index, so the selection becomes -1.
  EXPECT_EQ(list.selection(), 1);
  list.select(2);
  list.delete_selected();
  EXPECT_EQ(list.selection(), -1);
  list.select(0);
  list.remove_at(1);
  // Unlike delete_selected, remove_at clears the selection even though entry 0 was selected and
  // entry 1 was removed.
  EXPECT_EQ(list.selection(), -1);
  EXPECT_EQ(paths(list), (std::vector<std::string>{"C:\\1"}));

  SongList d(ListKind::Songs, fx.services());
  for (const char* p : {"C:\\a", "C:\\b", "C:\\c", "C:\\d"}) {
    fx.files.add(p, 1);
    d.AddSong(p, nullptr);
  }
  // The target is an insertion point counted before the entry is taken out. Moving a from 0 to 3
  // puts it before d, so it ends at index 2. A target equal to the count, 4 here, means the end.
  d.drag_move(0, 3);  // before "d"
  EXPECT_EQ(paths(d), (std::vector<std::string>{"C:\\b", "C:\\c", "C:\\a", "C:\\d"}));
  d.drag_move(3, 0);
  EXPECT_EQ(paths(d), (std::vector<std::string>{"C:\\d", "C:\\b", "C:\\c", "C:\\a"}));
  d.drag_move(1, 4);  // to the end
  EXPECT_EQ(paths(d), (std::vector<std::string>{"C:\\d", "C:\\c", "C:\\a", "C:\\b"}));
  d.drag_move(1, 9);  // outside: nothing
  EXPECT_EQ(paths(d), (std::vector<std::string>{"C:\\d", "C:\\c", "C:\\a", "C:\\b"}));
  d.swap(0, 3);
  EXPECT_EQ(d.line(0), "b (00:00)");
}

TEST_F(SongListTest, CopyAndMoveBetweenLists) {
  add_files({"C:\\1", "C:\\2"});
  SongList support(ListKind::Songs, fx.services());
  EXPECT_EQ(list.CopySongTo(support, 0, &played), kAdded);
  EXPECT_EQ(list.count(), 2);
  // The source entry is removed only after the target has accepted it, so a declined move loses
  // nothing.
  EXPECT_EQ(list.MoveSongTo(support, 1, &played), kAdded);
  EXPECT_EQ(paths(list), std::vector<std::string>{"C:\\1"});
  EXPECT_EQ(paths(support), (std::vector<std::string>{"C:\\1", "C:\\2"}));
  // Declined duplicate: stays here.
  fx.asker.script = {Answer::No};
  EXPECT_EQ(list.MoveSongTo(support, 0, &played), kSkipped);
  EXPECT_EQ(list.count(), 1);
  // Into the played list: to the top, no checks, selection there kept on its entry.
  played.select(-1);
  // Index 0 twice, because the first move shifts the remaining song up. Each goes in at the top,
  // so the later one, C:\2, comes first. The file is in no question here, though played is also
  // passed as the list to check.
  EXPECT_EQ(support.MoveSongTo(played, 0, &played), kAdded);
  EXPECT_EQ(support.MoveSongTo(played, 0, &played), kAdded);
  EXPECT_EQ(paths(played), (std::vector<std::string>{"C:\\2", "C:\\1"}));
  EXPECT_EQ(played.selection(), -1);
  EXPECT_EQ(support.count(), 0);
  // Copying from the played list asks "Already played" (the song is in the played list).
  fx.asker.asked.clear();
  fx.asker.script = {Answer::Yes};
  // Support is empty by now, so the duplicate check adds no second question.
  EXPECT_EQ(played.CopySongTo(support, 0, &played), kAdded);
  ASSERT_EQ(fx.asker.asked.size(), 1u);
  EXPECT_EQ(fx.asker.asked[0].text, "'2' \r\rAlready played. Do you want to add it anyway?");
}

// The shuffle as first described: a rejection drawing that scans the permutation so far.
std::vector<int> reference_permutation(int n, uint32_t seed) {
  CrtRandom rng;
  rng.seed(seed);
  std::vector<int> p;
  for (int k = 0; k < n; ++k) {
    int r;
    // Draws again until the index is new. This ends only while n stays within what one draw can
    // return; the callers here use at most 300. For n of 0 the outer loop does not run, so there
    // is no division by zero.
    do r = rng.next() % n;
    while (std::find(p.begin(), p.end(), r) != p.end());
    p.push_back(r);
  }
  return p;
}

TEST_F(SongListTest, RandomizeFollowsTheRejectionPermutationAndSwaps) {
  for (int n : {0, 1, 2, 7, 300}) {
    for (uint32_t seed : {1u, 12345u, 1700000000u}) {
      SongList l(ListKind::Songs, fx.services());
      std::vector<std::string> names;
      for (int i = 0; i < n; ++i) {
        const std::string p = "C:\\s" + std::to_string(i);
        fx.files.add(p, static_cast<size_t>(i));
        // Adds without questions, so the script needs no answers.
        l.AddEntry(p);
        names.push_back(p);
      }
      std::vector<std::string> expect = names;
      const std::vector<int> perm = reference_permutation(n, seed);
      // The permutation is a series of swaps, not the final order. With A, B, C and 2, 0, 1 the
      // steps give C B A, then B C A, then B A C, while reading the permutation as an order would
      // give C A B.
      for (int i = 0; i < n; ++i) std::swap(expect[static_cast<size_t>(i)], expect[static_cast<size_t>(perm[static_cast<size_t>(i)])]);
      l.Randomize(seed);
      EXPECT_EQ(paths(l), expect) << n << " " << seed;
      // The line texts must travel with their entries through the swaps.
      for (int i = 0; i < n; ++i) EXPECT_EQ(l.line(i), song_line_text(l.entry(i)));
    }
  }
}

TEST_F(SongListTest, RandomizeOfMoreEntriesThanTheGeneratorRangeEnds) {
  SongList l(ListKind::Schedule, fx.services());  // takes the same path many times without asking
  // Some of these indices lie above what a single draw can return, so plain redrawing would not
  // finish. The test asks only that the shuffle ends and keeps the count.
  const int n = 40000;
  fx.files.add("C:\\x", 0);
  for (int i = 0; i < n; ++i) l.AddEntry("C:\\x");
  l.Randomize(99);
  EXPECT_EQ(l.count(), n);
}

TEST_F(SongListTest, DeleteWholeListAsksFirst) {
  add_files({"C:\\1"});
  fx.asker.script = {Answer::No};
  // False tells the caller that the list was kept.
  EXPECT_FALSE(list.delete_whole_list());
  EXPECT_EQ(list.count(), 1);
  fx.asker.script = {Answer::Yes};
  EXPECT_TRUE(list.delete_whole_list());
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(fx.asker.asked.back().text, "Are you sure you want to delete whole playlist?");
}

}  // namespace
