/*
 * Runs the move of a song list to another folder against fake files, a scripted asker and a
 * recorded progress window. migrate_list writes the new list file, copies the songs in list order,
 * asks what to do about failed copies, and then asks whether to erase the sources.
 * copy_selected_file copies the one selected song to a path that a callback supplies. A test fills
 * the list, queues its answers in the order the questions will come, makes the call, and reads
 * back the files, the questions and the log.
 */
#include "soiree/migration.h"

#include <gtest/gtest.h>

#include "soiree/tests/fakes.h"

using namespace soiree_test;

namespace {

struct MigrationFixture : ::testing::Test {
  // Must stay above the list: members are initialised in declaration order, and the list is built
  // on this fixture's services.
  ListFixture fx;
  SongList list{ListKind::Songs, fx.services()};
  // Shared with the progress window that the factory below makes, so its records can still be read
  // once migrate_list has destroyed that window.
  std::shared_ptr<FakeProgress::Log> log = std::make_shared<FakeProgress::Log>();
  std::function<std::unique_ptr<Progress>()> progress = [this] { return std::make_unique<FakeProgress>(log); };

  // Registers s1.mp3 to sN.mp3 both as files and as songs. The ASSERT leaves only this helper when
  // it fails, so the calling test goes on with a shorter list.
  void fill(int n, const std::string& folder = "C:\\old\\") {
    for (int i = 1; i <= n; ++i) {
      const std::string p = folder + "s" + std::to_string(i) + ".mp3";
      fx.files.add(p, 100);
      ASSERT_EQ(list.AddSong(p, nullptr), kAdded);
    }
  }
};

TEST_F(MigrationFixture, CopiesWritesTheNewListFirstAndErasesOnYes) {
  fill(3);
  fx.asker.script = {Answer::Yes};
  const MigrationResult r = migrate_list(list, "E:\\party\\", "E:\\party\\new.pli", fx.files, fx.asker, progress);
  EXPECT_TRUE(r.list_written);
  // The new list names the songs at their destination, not where they came from, and ends each
  // line with CR LF, the last one too.
  EXPECT_EQ(fx.files.files["E:\\party\\new.pli"], "E:\\party\\s1.mp3\r\nE:\\party\\s2.mp3\r\nE:\\party\\s3.mp3\r\n");
  EXPECT_EQ(r.copied, 3);
  EXPECT_EQ(r.erased, 3);
  EXPECT_EQ(list.count(), 0);
  EXPECT_TRUE(fx.files.exists("E:\\party\\s2.mp3"));
  EXPECT_FALSE(fx.files.exists("C:\\old\\s2.mp3"));
  EXPECT_EQ(log->titles, std::vector<std::string>{"Copying files -> E:\\party\\"});
  EXPECT_EQ(log->low, 1);
  EXPECT_EQ(log->high, 3);
  EXPECT_EQ(log->positions, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(log->statuses, (std::vector<std::string>{"C:\\old\\s1.mp3", "C:\\old\\s2.mp3", "C:\\old\\s3.mp3"}));
  EXPECT_EQ(fx.asker.texts(), std::vector<std::string>{"Do you want to erase migrated files?"});
  EXPECT_TRUE(log->destroyed);
}

TEST_F(MigrationFixture, IntoTheSongsOwnFolderEveryCopyFailsAndNothingIsErased) {
  fill(3);
  // One No for each of the three failed copies, then Yes to the erase question. That question
  // comes even when nothing was copied, and the Yes then erases nothing, because erasing goes by
  // what was copied and not by what the list held.
  fx.asker.script = {Answer::No, Answer::No, Answer::No, Answer::Yes};
  const MigrationResult r = migrate_list(list, "C:\\old\\", "C:\\old\\same.pli", fx.files, fx.asker, progress);
  EXPECT_EQ(r.copied, 0);
  EXPECT_EQ(r.erased, 0);
  EXPECT_TRUE(fx.files.removed.empty());
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(fx.files.exists("C:\\old\\s" + std::to_string(i) + ".mp3"));
  ASSERT_EQ(fx.asker.asked.size(), 4u);
  EXPECT_EQ(fx.asker.asked[0].text,
            "Source: C:\\old\\s1.mp3\n\nDestination: C:\\old\\s1.mp3\n\nError: The file exists.\nDo you wish to retry?");
  EXPECT_EQ(fx.asker.asked[0].buttons, Buttons::YesNoCancel);
  EXPECT_EQ(fx.asker.asked[0].icon, Icon::Exclamation);
}

TEST_F(MigrationFixture, CancelAtTheThirdOfFiveErasesTheFirstTwoOnly) {
  fill(5);
  // The error stays set, so the retry fails as well and uses up the second answer.
  fx.files.copy_errors["F:\\s3.mp3"] = "The device is not ready.";
  fx.asker.script = {Answer::Yes, Answer::Cancel, Answer::Yes};  // retry once, then cancel; erase
  const MigrationResult r = migrate_list(list, with_backslash("F:\\"), "F:\\l.pli", fx.files, fx.asker, progress);
  EXPECT_EQ(r.copied, 2);
  EXPECT_EQ(fx.files.removed, (std::vector<std::string>{"C:\\old\\s1.mp3", "C:\\old\\s2.mp3"}));
  EXPECT_TRUE(fx.files.exists("C:\\old\\s3.mp3"));
  EXPECT_EQ(fx.asker.asked.back().text, "Do you want to erase migrated files?");
  // A drive root gets a single backslash.
  EXPECT_EQ(fx.files.files["F:\\l.pli"].substr(0, 12), "F:\\s1.mp3\r\nF");
}

TEST_F(MigrationFixture, CancelInTheProgressWindowSkipsTheEraseQuestion) {
  fill(4);
  // The cancel comes at the second position, yet two files count as copied: the file in hand is
  // finished first. The scripted Yes confirms the cancel, and the sources and the list stay as
  // they were.
  log->cancel_at = [](int n) { return n == 2; };
  fx.asker.script = {Answer::Yes};
  const MigrationResult r = migrate_list(list, "G:\\", "G:\\l.pli", fx.files, fx.asker, progress);
  EXPECT_EQ(r.copied, 2);
  EXPECT_EQ(fx.asker.texts(), std::vector<std::string>{"Are you sure you want to cancel copying of files?"});
  EXPECT_EQ(list.count(), 4);
  EXPECT_TRUE(log->destroyed);
}

TEST_F(MigrationFixture, UnwritableListFileEndsBeforeCopying) {
  fill(2);
  // The list file is written before the first copy, so a failure here leaves no copied songs
  // without a list. It is reported as a file error, which needs no scripted answer.
  fx.files.unwritable = {"H:\\l.pli"};
  const MigrationResult r = migrate_list(list, "H:\\", "H:\\l.pli", fx.files, fx.asker, progress);
  EXPECT_FALSE(r.list_written);
  EXPECT_TRUE(fx.files.copies.empty());
  EXPECT_EQ(fx.asker.file_errors.size(), 1u);
}

TEST_F(MigrationFixture, CopySelectedFileRetriesChoosesAgainOrGivesUp) {
  fill(2);
  std::vector<std::string> proposed;
  // Holds one entry for each expected call of choose. A call too many would take front() of an
  // empty deque, so a retry must not ask for a path again.
  std::deque<std::optional<std::string>> choices;
  auto choose = [&](const std::string& p) {
    proposed.push_back(p);
    auto c = choices.front();
    choices.pop_front();
    return c;
  };
  // With no song selected the function returns before it proposes a path.
  list.select(-1);
  EXPECT_FALSE(copy_selected_file(list, fx.files, fx.asker, choose));
  EXPECT_TRUE(proposed.empty());

  // Indexes start at zero, so this selects s2, whose own path is then offered as the proposal.
  list.select(1);
  fx.files.files["D:\\exists.mp3"] = "old";
  choices = {std::string("D:\\exists.mp3")};
  EXPECT_TRUE(copy_selected_file(list, fx.files, fx.asker, choose));  // replaces
  EXPECT_EQ(fx.files.files["D:\\exists.mp3"], std::string(100, 'x'));
  EXPECT_EQ(proposed.back(), "C:\\old\\s2.mp3");

  fx.files.copy_errors["Z:\\bad.mp3"] = "Access is denied.";
  choices = {std::string("Z:\\bad.mp3"), std::string("D:\\ok.mp3")};
  fx.asker.script = {Answer::Yes, Answer::No};  // retry, then choose again
  EXPECT_TRUE(copy_selected_file(list, fx.files, fx.asker, choose));
  EXPECT_TRUE(fx.files.exists("D:\\ok.mp3"));
  // Cancel at the error gives up without choosing again; below, an empty choice ends the copy in
  // the same way.
  choices = {std::string("Z:\\bad.mp3")};
  fx.asker.script = {Answer::Cancel};
  EXPECT_FALSE(copy_selected_file(list, fx.files, fx.asker, choose));
  choices = {std::nullopt};
  EXPECT_FALSE(copy_selected_file(list, fx.files, fx.asker, choose));
}

}  // namespace

namespace {

// The progress window pumps messages while the files are copied: a party loop moves the top song
// away, the user deletes, adds or reloads. Each file is copied and erased under its own name, and
// only the files copied in this run are erased.
TEST_F(MigrationFixture, ListChangesWhileCopyingTouchOnlyTheSongsOfTheRun) {
  SongList played{ListKind::Songs, fx.services()};
  played.set_played(true);
  struct Case {
    const char* what;
    std::function<void(int)> change;  // at each bar position
    // s2 is missing from these lists although its copy fails: the songs of the run leave the list,
    // while the file of s2 stays on disk.
    std::vector<std::string> left;    // the list after erasing
  } cases[] = {
      {"top song moved away, one added",
       [&](int p) {
         if (p != 2) return;
         list.MoveSongTo(played, 0, &played);
         fx.files.add("C:\\old\\s5.mp3", 100);
         list.AddSong("C:\\old\\s5.mp3", nullptr);
       },
       {"C:\\old\\s5.mp3"}},
      {"list emptied", [&](int p) { if (p == 2) list.clear(); }, {}},
      {"list shuffled", [&](int p) { if (p == 2) list.Randomize(3); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case fresh files and answers. The two lists and the log live on across the cases,
    // so the lists are cleared by hand and nothing below checks the log.
    fx = ListFixture{};
    list.clear();
    played.clear();
    fill(4);
    fx.files.copy_errors["E:\\party\\s2.mp3"] = "The device is not ready.";
    fx.asker.script = {Answer::No, Answer::Yes};  // leave s2 uncopied; erase
    log->on_position = c.change;
    const MigrationResult r = migrate_list(list, "E:\\party\\", "E:\\party\\new.pli", fx.files, fx.asker, progress);
    EXPECT_EQ(fx.files.files["E:\\party\\new.pli"],
              "E:\\party\\s1.mp3\r\nE:\\party\\s2.mp3\r\nE:\\party\\s3.mp3\r\nE:\\party\\s4.mp3\r\n");
    // The fake records attempts, so the failed s2 appears here while r.copied is 3. The order is
    // that of the list at the start, even after a shuffle.
    EXPECT_EQ(fx.files.copies,
              (std::vector<std::string>{"C:\\old\\s1.mp3 -> E:\\party\\s1.mp3", "C:\\old\\s2.mp3 -> E:\\party\\s2.mp3",
                                        "C:\\old\\s3.mp3 -> E:\\party\\s3.mp3", "C:\\old\\s4.mp3 -> E:\\party\\s4.mp3"}));
    EXPECT_EQ(r.copied, 3);
    EXPECT_EQ(fx.files.removed, (std::vector<std::string>{"C:\\old\\s1.mp3", "C:\\old\\s3.mp3", "C:\\old\\s4.mp3"}));
    EXPECT_TRUE(fx.files.exists("C:\\old\\s2.mp3"));
    std::vector<std::string> left;
    for (const SongEntry& e : list.entries()) left.push_back(e.path);
    EXPECT_EQ(left, c.left);
  }
}

}  // namespace
