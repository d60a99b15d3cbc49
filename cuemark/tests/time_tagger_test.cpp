// The once-per-second tag rule.
#include "cuemark/time_tagger.h"

#include <gtest/gtest.h>

#include "common/testing/lyrics_fakes.h"

namespace {

// Returns whatever position a test sets and counts the requests for it, so a test can prove that
// the time was not asked for.
class ScriptedPlayer : public TagPlayer {
 public:
  bool running = true;
  int position = -1;
  int queries = 0;
  bool present() override { return running; }
  int output_time_ms() override {
    ++queries;
    return position;
  }
};

LyricsDocument three_rows() {
  MemoryStream s("a\r\nb\r\nc");
  LyricsDocument d;
  d.load(s.get());
  return d;
}

TEST(TimeTag, OncePerPlaybackSecond) {
  ScriptedPlayer player;
  LyricsDocument d = three_rows();
  TimeTagger tagger;
  d.select(0);
  // The steps share one tagger and one document, so each row relies on the selection and last
  // second left by the rows before it.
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
  EXPECT_EQ(tagger.last_tagged_second(), 65);
  // Going back to an earlier second tags again.
  d.select(0);
  // Second 5 is compared only with the last tagged second, now 65, so it counts as new although
  // row 0 already carries that tag.
  player.position = 5000;
  EXPECT_EQ(tagger.time_tag_now(player, d), TagResult::tagged);
  EXPECT_EQ(d.rows()[0], "[00:05][00:05]a");
}

// With today's LRC tags the position goes in to the centisecond, at most once per centisecond.
TEST(TimeTag, LrcTagsOncePerCentisecond) {
  ScriptedPlayer player;
  MemoryStream s("a\r\nb\r\nc");
  LyricsDocument d;
  d.load(s.get(), TagForm::lrc);
  TimeTagger tagger;
  d.select(0);
  struct Step {
    int position;
    TagResult result;
  } steps[] = {{7251, TagResult::tagged}, {7259, TagResult::same_second}, {7260, TagResult::tagged},
               {65432, TagResult::tagged}};
  for (const Step& step : steps) {
    player.position = step.position;
    EXPECT_EQ(tagger.time_tag_now(player, d), step.result) << step.position;
  }
  EXPECT_EQ(d.rows(), (std::vector<std::string>{"[00:07.25]a", "[00:07.26]b", "[01:05.43]c"}));
}

TEST(TimeTag, NoOutputTimeQueryWithoutASelection) {
  ScriptedPlayer player;
  player.position = 9000;
  LyricsDocument d = three_rows();
  TimeTagger tagger;
  EXPECT_EQ(tagger.time_tag_now(player, d), TagResult::no_selection);
  // The selection is checked before the player's time is read, so a tag command without a selected
  // row never calls output_time_ms().
  EXPECT_EQ(player.queries, 0);
}

}  // namespace
