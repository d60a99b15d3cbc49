/*
 * Drives the schedule engine and the alarm watcher against a fake clock, player and window,
 * running the worker bodies on the test's own thread. Time moves on as the workers sleep, and the
 * each_sleep hook runs in those sleeps, so a test can record flags, act in the middle of a song or
 * raise a stop flag to end a loop. The waiter tests discard the chain that the waiter hands to
 * window.threads and lower chain_running in its place. The chain tests leave the waiter out and
 * set last_started themselves before they call chain_worker.
 */
#include "soiree/scheduler.h"

#include <gtest/gtest.h>

#include "soiree/tests/fakes.h"

using namespace soiree_test;

namespace {

class FakeScheduleSide : public ScheduleSide {
 public:
  // Shared with the progress window, because the chain destroys that window before chain_worker
  // returns and the tests read the texts and the destroyed flag afterwards.
  std::shared_ptr<FakeProgress::Log> log = std::make_shared<FakeProgress::Log>();
  FakeAsker ask;
  int to_front = 0;
  std::unique_ptr<Progress> create_progress() override { return std::make_unique<FakeProgress>(log); }
  void scheduler_to_front() override { ++to_front; }
  Asker& asker() override { return ask; }
};

struct ScheduleFixture : ::testing::Test, PartyRig {
  FakeScheduleSide side;
  SongList schedule{ListKind::Schedule, fx.services()};
  // Built from schedule, side and the members of PartyRig, so it has to stay declared below the
  // first two: members are constructed in declaration order, after the bases.
  ScheduleEngine engine{schedule, party, link, window, side, fx.clock};
  // Adds an entry, timed at h:m:s today or untimed (h < 0).
  void add(const char* path, int h = -1, int m = 0, int s = 0) {
    // 48000 bytes count as 3 seconds at 16000 bytes a second, which is the length the progress
    // texts show.
    fx.files.add(path, 16000 * 3);
    ASSERT_EQ(schedule.AddEntry(path), kAdded);
    // A new entry goes to the end of the list, so count() - 1 is the one just added. Without a
    // time it stays untimed, and a chain can run on into it.
    if (h >= 0) schedule.set_start_time(schedule.count() - 1, static_cast<int32_t>(fx.clock.today_at(h, m, s)));
  }
  // A player, a minute-long song timed at 20:00 with an untimed one after it, and the chain
  // about to start at the timed one.
  void chain_of_a_long_timed_song_and_an_untimed_one() {
    players.add(0x10);
    add("C:\\a.mp3", 20, 0, 0);
    add("C:\\b.mp3");
    // The player reports 60 s for this song although its file size gives 3 s, so it is still
    // playing when a hook acts at a position past 3000 ms.
    players.song_ms["C:\\a.mp3"] = 60000;
    // The chain starts at this index. It has to be set by hand here because no waiter has chosen
    // an entry.
    engine.last_started = 0;
  }
};

TEST_F(ScheduleFixture, EntryIsDueSixSecondsBeforeItsTimeOfDay) {
  add("C:\\a.mp3", 20, 0, 0);
  const int32_t start = schedule.entry(0).start_time;
  // The moment is 20:00:00 less 6 s, 19:59:54. With one second between sweeps only the sweep that
  // ends exactly there finds the entry; at 19:59:55 the moment already belongs to the sweep
  // before.
  struct Case {
    int h, m, s;
    bool due;
  } cases[] = {{19, 59, 54, true}, {19, 59, 53, false}, {19, 59, 55, false}, {20, 0, 0, false}};
  for (const Case& c : cases) {
    fx.clock.set_local(c.h, c.m, c.s);
    const int64_t now = fx.clock.now();
    EXPECT_EQ(engine.is_due(start, now - 1, now), c.due) << c.h << ":" << c.m << ":" << c.s;
  }
  // Only the time of day counts: the next day matches too.
  fx.clock.set_local(19, 59, 54);
  const int64_t tomorrow = fx.clock.now() + 86400;
  EXPECT_TRUE(engine.is_due(start, tomorrow - 1, tomorrow));
  // -1 means untimed, so the entry is not due even at a second when the timed one is.
  EXPECT_FALSE(engine.is_due(-1, tomorrow - 1, tomorrow));
}

TEST_F(ScheduleFixture, EntryIsDueWhenItsMomentFallsAfterThePreviousSweepUpToNow) {
  add("C:\a.mp3", 0, 0, 3);  // due at 23:59:57 the day before
  const int32_t start = schedule.entry(0).start_time;
  // A sweep leaves out its start and includes its end. At 23:59:59 a span of 2 covers :58 and :59
  // and misses the moment at :57, while a span of 3 reaches it. At 00:00:02 a span of 6 reaches
  // back over midnight to :57 and a span of 5 stops one second short. A span of 0 is empty, and
  // 86400 covers a whole day, so it finds the entry at noon too.
  struct Case {
    int h, m, s;  // now
    int span;     // seconds since the previous sweep
    bool due;
  } cases[] = {{23, 59, 57, 1, true},  {23, 59, 59, 2, false}, {23, 59, 59, 3, true}, {0, 0, 2, 6, true},
               {0, 0, 2, 5, false},    {23, 59, 57, 0, false}, {12, 0, 0, 86400, true}};
  for (const Case& c : cases) {
    fx.clock.set_local(c.h, c.m, c.s);
    const int64_t now = fx.clock.now();
    EXPECT_EQ(engine.is_due(start, now - c.span, now), c.due) << c.h << ":" << c.m << ":" << c.s << " " << c.span;
  }
}

TEST_F(ScheduleFixture, WaiterStartsEachTimedEntryOnceAtItsLead) {
  add("C:\\a.mp3", 20, 0, 0);
  add("C:\\b.mp3");
  add("C:\\c.mp3", 20, 0, 30);
  fx.clock.set_local(19, 59, 50);
  struct Start {
    int64_t at;
    int index;
  };
  std::vector<Start> starts;
  each_sleep = [&] {
    // Record each chain start as the waiter hands it over, and let a chain asked to stop end.
    if (!window.threads.empty()) {
      starts.push_back({fx.clock.now(), engine.last_started.load()});
      // The chain body is dropped without being run, so nothing but this hook lowers
      // chain_running.
      window.threads.clear();
      EXPECT_EQ(party.schedule_hold(), 1);
    }
    // Plays the chain's part in the handshake: it answers stop_chain by ending, which lets the
    // waiter go on to the entry at 20:00:30.
    if (engine.stop_chain && engine.chain_running) engine.chain_running = 0;
    if (fx.clock.now() >= fx.clock.today_at(20, 1, 0)) engine.stop_waiting = 1;
  };
  engine.waiter_worker();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].at, fx.clock.today_at(19, 59, 54));
  EXPECT_EQ(starts[0].index, 0);
  EXPECT_EQ(starts[1].at, fx.clock.today_at(20, 0, 24));
  // 20:00:30 less 6 s is 20:00:24. Index 1 is untimed, so the waiter passes it over and leaves it
  // to the chain.
  EXPECT_EQ(starts[1].index, 2);
  EXPECT_EQ(engine.waiter_running, 0);
  EXPECT_EQ(party.schedule_hold(), 0);
}

TEST_F(ScheduleFixture, ChainPlaysTheTimedEntryAndTheUntimedOnesAfterIt) {
  players.add(0x10);
  add("C:\\a.mp3", 20, 0, 0);
  add("C:\\b.mp3");
  add("C:\\c.mp3");
  add("C:\\d.mp3", 21, 0, 0);
  add("C:\\e.mp3");
  link.Connect();
  engine.last_started = 0;
  engine.chain_worker();
  // The chain runs from index 0 through the untimed entries and ends before d.mp3, whose own time
  // is for the waiter to start. The untimed e.mp3 belongs to that later chain.
  EXPECT_EQ(player().started, (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"}));
  EXPECT_EQ(player().fades, 1);  // whatever played first fades out
  EXPECT_EQ(engine.chain_running, 0);
  EXPECT_EQ(engine.last_started, -1);
  EXPECT_EQ(party.schedule_hold(), 0);
  EXPECT_TRUE(side.log->destroyed);
  EXPECT_EQ(side.to_front, 1);
  EXPECT_TRUE(window.enabled[Ctl::PlaySong]);
  EXPECT_TRUE(window.enabled[Ctl::Stop]);
  EXPECT_EQ(window.titles, (std::vector<std::string>{"Playing schedule: a.mp3", "Playing schedule: b.mp3",
                                                      "Playing schedule: c.mp3"}));
  EXPECT_EQ(side.log->statuses.front(), "a.mp3 (Loading Song)");
  EXPECT_EQ(side.log->statuses[1], "a.mp3 (Loading Information)");
  EXPECT_EQ(side.log->statuses[2], "a.mp3 (3 seconds)");
  EXPECT_EQ(side.log->seconds.front(), "Next one: b.mp3");
  EXPECT_EQ(side.log->seconds.back(), "This is the last schedule file.");
  EXPECT_EQ(side.log->high, 3);
  // Index 2 is c.mp3, the last entry the chain played.
  EXPECT_EQ(schedule.selection(), 2);
}

TEST_F(ScheduleFixture, StopScheduleEndsTheChainButNotTheSong) {
  chain_of_a_long_timed_song_and_an_untimed_one();
  each_sleep = [&] {
    // Raised in mid-song: the chain has to return without touching the player, so state stays 1
    // and no stop is counted.
    if (player().position_ms > 3000) engine.stop_chain = 1;
  };
  engine.chain_worker();
  EXPECT_EQ(player().started, std::vector<std::string>{"C:\\a.mp3"});
  EXPECT_EQ(player().state, 1);
  EXPECT_EQ(player().stops, 0);
  EXPECT_EQ(party.schedule_hold(), 1);  // stays for the waiter, which clears it as it leaves
}

TEST_F(ScheduleFixture, StopDuringAChainGoesOnWithTheNextUntimedEntry) {
  chain_of_a_long_timed_song_and_an_untimed_one();
  each_sleep = [&] {
    // The check on started.size() limits the stop to the first song. The chain takes a stopped
    // player as the end of that song, and b.mp3 then plays to its own end.
    if (player().started.size() == 1 && player().position_ms > 3000) link.Stop();
  };
  engine.chain_worker();
  EXPECT_EQ(player().started, (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3"}));
}

TEST_F(ScheduleFixture, CancelInTheProgressWindowAsksAndFades) {
  players.add(0x10);
  add("C:\\a.mp3", 20, 0, 0);
  add("C:\\b.mp3");
  side.log->cancel_at = [](int n) { return n == 3; };
  side.ask.script = {Answer::Yes};
  link.Connect();
  engine.last_started = 0;
  engine.chain_worker();
  EXPECT_EQ(player().started, std::vector<std::string>{"C:\\a.mp3"});
  EXPECT_EQ(side.ask.texts(), std::vector<std::string>{"Are you sure you want to cancel schedule?"});
  // One fade comes as the chain begins, the other from the confirmed cancel.
  EXPECT_EQ(player().fades, 2);
}

TEST_F(ScheduleFixture, NoPlayerGoesOnWithTheNextEntryAfterThePause) {
  add("C:\\a.mp3", 20, 0, 0);
  add("C:\\b.mp3");
  engine.last_started = 0;
  engine.chain_worker();
  // One message for each of the two entries: a missing player does not end the chain.
  EXPECT_EQ(ui.no_player_count, 2);
  EXPECT_EQ(side.log->statuses.back(), "b.mp3 (0 seconds)");
}

struct AlarmFixture : ScheduleFixture {
  AlarmWatcher alarm{party, window, fx.clock};
  std::vector<std::pair<int, int>> fired;
  void SetUp() override {
    ScheduleFixture::SetUp();
    // Replaces the real action with a recorder, so the tests see only which two settings values
    // the watcher passes on.
    alarm.fire = [this](int l, int a) { fired.push_back({l, a}); };
  }
};

TEST_F(AlarmFixture, AlarmFiresOnceAndTurnsItselfOff) {
  fx.clock.set_local(7, 59, 58);
  alarm.settings = {1, 1, 0, 8, 0, 0};
  // The prefix is not a half of the day. It follows from the second and third settings: 1 and 0
  // give PM here, 2 and 1 give HS in the next test, both at 08:00:00.
  EXPECT_EQ(alarm_field_text(alarm.settings), "PM: 08:00:00");
  alarm.restart();
  ASSERT_EQ(window.threads.size(), 1u);
  window.run_threads();
  EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_EQ(alarm.settings.on, 0);
  EXPECT_EQ(alarm_field_text(alarm.settings), "Alarm off");
  // Unlike a schedule entry, the alarm has no lead: the watcher ends at 08:00:00 itself.
  EXPECT_EQ(fx.clock.now(), fx.clock.today_at(8, 0, 0));
  EXPECT_EQ(alarm.running, 0);
}

TEST_F(AlarmFixture, AlarmDueDuringAScheduleChainIsDroppedAndTurnedOff) {
  fx.clock.set_local(7, 59, 59);
  alarm.settings = {1, 2, 1, 8, 0, 0};
  EXPECT_EQ(alarm_field_text(alarm.settings), "HS: 08:00:00");
  // Set before the watcher runs, as if a chain were playing. The alarm is used up rather than kept
  // for later, so it cannot go off once the chain ends.
  party.schedule_hold() = 1;
  alarm.restart();
  window.run_threads();
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(alarm.settings.on, 0);
}

TEST_F(AlarmFixture, RestartStopsTheOldWatcherAndStartsOnlyWhenArmed) {
  alarm.settings.on = 0;
  EXPECT_TRUE(alarm.restart());
  EXPECT_TRUE(window.threads.empty());
  // A watcher that takes longer than about five seconds to end is reported, and still waited
  // for before restart returns.
  alarm.running = 1;
  const int64_t before = fx.clock.ms;
  each_sleep = [&] {
    if (fx.clock.ms - before >= 8000) alarm.running = 0;
  };
  EXPECT_FALSE(alarm.restart());
  EXPECT_GE(fx.clock.ms - before, 8000);
  EXPECT_EQ(alarm.running, 0);
  EXPECT_EQ(alarm.stop, 0);
}

TEST(FieldTexts, TimeFieldAndTitle) {
  // 4000 seconds are 1 h 6 min 40 s, and the odd seconds are dropped. Hours do not wrap at a day,
  // as 150:00 shows.
  EXPECT_EQ(time_field_text(3, 100 + 200 + 3700), "3 - 01:06");
  EXPECT_EQ(time_field_text(0, 0), "0 - 00:00");
  EXPECT_EQ(time_field_text(12, 3600LL * 150 + 59), "12 - 150:00");
  // The version is printed in hexadecimal, and without a player it is left out.
  EXPECT_EQ(main_window_title(true, 0x2095, ""), "Soiree - 2095 - ");
  EXPECT_EQ(main_window_title(true, 0x16af, "a.mp3 (00:03)"), "Soiree - 16af - a.mp3 (00:03)");
  EXPECT_EQ(main_window_title(false, 0, "x"), "Soiree - Start WinAmp to be able to play music! - x");
}

}  // namespace

namespace {

// A busy window thread (a large copy, a slow list load) makes each sweep of the waiter late by
// seconds; an entry whose moment fell between two sweeps still starts, at the later sweep.
TEST_F(ScheduleFixture, WaiterStartsAnEntryWhoseMomentFellBetweenTwoSweeps) {
  add("C:\\a.mp3", 20, 0, 0);
  fx.clock.set_local(19, 59, 50);
  std::vector<int64_t> starts;
  each_sleep = [&] {
    // The sleep itself adds the remaining 100 ms.
    fx.clock.ms += 2900;  // every sweep comes 3 s after the one before
    if (!window.threads.empty()) {
      starts.push_back(fx.clock.now());
      window.threads.clear();
      // The discarded chain will not lower this itself.
      engine.chain_running = 0;
    }
    if (fx.clock.now() >= fx.clock.today_at(20, 0, 30)) engine.stop_waiting = 1;
  };
  engine.waiter_worker();
  ASSERT_EQ(starts.size(), 1u);
  // The sweeps read 19:59:50, :53, :56: the one at :56 starts the entry due at 19:59:54 (seen
  // here at the sleep after it, 3 s later).
  EXPECT_EQ(starts[0], fx.clock.today_at(19, 59, 59));
}

}  // namespace
