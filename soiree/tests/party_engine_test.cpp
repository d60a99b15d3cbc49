#include "soiree/party_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "soiree/tests/fakes.h"

using namespace soiree_test;

namespace {

struct PartyFixture : ::testing::Test, PartyRig {
  PartyEngine& engine = party;

  void fill(SongList& l, std::initializer_list<const char*> ps) {
    for (const char* p : ps) {
      // 48000 bytes give a song of three seconds, seen below as 00:03 in the titles and as 3000 ms
      // of play.
      fx.files.add(p, 16000 * 3);
      ASSERT_EQ(l.AddSong(p, nullptr), kAdded);
    }
  }
  std::vector<std::string> paths(const SongList& l) {
    std::vector<std::string> out;
    for (const auto& e : l.entries()) out.push_back(e.path);
    return out;
  }
};

TEST_F(PartyFixture, PartyLoopPlaysBothSongsAndMovesThemToThePlayedList) {
  players.add(0x10);
  fill(main, {"C:\\a.mp3", "C:\\b.mp3"});
  engine.start_party(ListId::Main);
  EXPECT_TRUE(window.blinking[0]);
  ASSERT_EQ(window.threads.size(), 1u);
  // The loop counts as running from the start call on, before its worker has done anything.
  EXPECT_EQ(engine.running(ListId::Main), 1);
  window.run_threads();

  EXPECT_EQ(player().started, (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3"}));
  EXPECT_EQ(main.count(), 0);
  // The played list has its newest song on top, so the order is the reverse of the playing order.
  EXPECT_EQ(paths(played), (std::vector<std::string>{"C:\\b.mp3", "C:\\a.mp3"}));
  EXPECT_EQ(window.captions[Ctl::PartyMain], "&1 loop main");
  EXPECT_FALSE(window.blinking[0]);
  EXPECT_FALSE(window.enabled[Ctl::FadeToNext]);
  EXPECT_FALSE(window.enabled[Ctl::Next]);
  EXPECT_TRUE(window.enabled[Ctl::PlaySong]);
  EXPECT_EQ(engine.running(ListId::Main), 0);
  EXPECT_EQ(window.titles, (std::vector<std::string>{"a.mp3 (00:03)", "b.mp3 (00:03)"}));
  // Each song was waited for to its end: the loop did not pass over a song that the player had
  // not yet started when first asked.
  EXPECT_GE(fx.clock.slept_ms, 6000);
}

TEST_F(PartyFixture, WithoutWaitingForTheStartTheFirstQueryReadsStopped) {
  players.add(0x10);
  fill(main, {"C:\\a.mp3", "C:\\b.mp3"});
  engine.start_wait_polls = 0;  // ask once, as soon as the start is posted
  engine.party_worker(ListId::Main);
  // The first query read "stopped" although "a" was about to play: taken for a song the player
  // did not play, it stays in the list and the loop ends.
  EXPECT_EQ(paths(main), (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3"}));
  EXPECT_EQ(played.count(), 0);
  EXPECT_EQ(window.told, std::vector<std::string>{not_played_text("C:\\a.mp3")});
}

// A player of version 2 or later that takes paths only as WM_COPYDATA plays the whole list.
TEST_F(PartyFixture, PartyLoopThroughA2xPlayerThatTakesOnlyCopiedPathsPlaysEverySong) {
  players.add(0x10, kPlayer2x).takes_path_bytes = false;
  fill(main, {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"});
  engine.start_party(ListId::Main);
  window.run_threads();
  EXPECT_EQ(player().started, (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"}));
  EXPECT_EQ(main.count(), 0);
  EXPECT_EQ(paths(played), (std::vector<std::string>{"C:\\c.mp3", "C:\\b.mp3", "C:\\a.mp3"}));
  EXPECT_TRUE(window.told.empty());
  EXPECT_GE(fx.clock.slept_ms, 9000);
}

// Players that answer but do not play what they were given: one that refuses to play, and one
// whose version says 1.x but that takes paths only as WM_COPYDATA (the bytes reach nobody). Every
// loop stops after the first song, leaves its list as it was and says which song did not play.
TEST_F(PartyFixture, ALoopStopsWhenThePlayerDoesNotPlayAndKeepsTheList) {
  struct Player {
    const char* what;
    int version;
    bool takes_bytes, refuses;
  } kinds[] = {{"refuses to play", kPlayer2x, true, true}, {"drops path bytes", kPlayer1x, false, false}};
  enum class Loop { PartyMain, PartySupport, ListLoop };
  for (const Player& k : kinds) {
    for (Loop loop : {Loop::PartyMain, Loop::PartySupport, Loop::ListLoop}) {
      SCOPED_TRACE(std::string(k.what) + " loop " + std::to_string(static_cast<int>(loop)));
      PartyRig rig;
      auto& p = rig.players.add(0x10, k.version);
      p.takes_path_bytes = k.takes_bytes;
      p.refuses_play = k.refuses;
      SongList& l = loop == Loop::PartySupport ? rig.support : rig.main;
      for (const char* path : {"C:\\a.mp3", "C:\\b.mp3"}) {
        rig.fx.files.add(path, 16000 * 3);
        ASSERT_EQ(l.AddSong(path, nullptr), kAdded);
      }
      l.select(-1);
      if (loop == Loop::ListLoop)
        rig.party.start_list_loop(ListId::Main);
      else
        rig.party.start_party(loop == Loop::PartyMain ? ListId::Main : ListId::Support);
      rig.window.run_threads();
      EXPECT_EQ(paths(l), (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3"}));
      EXPECT_EQ(rig.played.count(), 0);
      EXPECT_EQ(rig.window.told, std::vector<std::string>{not_played_text("C:\\a.mp3")});
      EXPECT_FALSE(rig.party.any_running());
      EXPECT_FALSE(rig.window.enabled[Ctl::Next]);
      // It was given a few seconds (on the test's clock), not an endless wait.
      EXPECT_GE(rig.fx.clock.slept_ms, 100 * rig.party.start_wait_polls);
      EXPECT_LT(rig.fx.clock.slept_ms, 200 * rig.party.start_wait_polls);
    }
  }
  EXPECT_NE(not_played_text("C:\\a.mp3").find("'C:\\a.mp3'"), std::string::npos);
}

// "Next" or "Fade to next" pressed before the player reported the song playing (a short song, a
// slow machine): the song was skipped by the user, not refused by the player. The loop goes on to
// the next song; only a song nobody skipped and the player did not play ends it.
TEST_F(PartyFixture, ASkipWhileWaitingForTheStartMovesOnWithoutAWord) {
  for (bool fade : {false, true}) {
    SCOPED_TRACE(fade ? "fade to next" : "next");
    PartyRig rig;
    rig.players.add(0x10).refuses_play = true;
    for (const char* path : {"C:\\a.mp3", "C:\\b.mp3"}) {
      rig.fx.files.add(path, 16000 * 3);
      ASSERT_EQ(rig.main.AddSong(path, nullptr), kAdded);
    }
    bool skipped = false;
    // The player takes each song but never plays it; the user skips the first one.
    rig.each_sleep = [&] {
      if (!skipped && rig.player().playlist == "C:\\a.mp3") {
        skipped = true;
        fade ? rig.party.fade_to_next() : rig.party.next();
      }
    };
    rig.party.party_worker(ListId::Main);
    EXPECT_TRUE(skipped);
    EXPECT_EQ(rig.player().playlist, "C:\\b.mp3");
    EXPECT_EQ(paths(rig.played), std::vector<std::string>{"C:\\a.mp3"});
    EXPECT_EQ(paths(rig.main), std::vector<std::string>{"C:\\b.mp3"});
    EXPECT_EQ(rig.window.told, std::vector<std::string>{not_played_text("C:\\b.mp3")});
  }
}

// A stop that comes while the loop waits for the start ends it without a word about the song.
TEST_F(PartyFixture, AStopWhileWaitingForTheStartSaysNothing) {
  players.add(0x10).refuses_play = true;
  fill(main, {"C:\\a.mp3"});
  each_sleep = [&] { engine.stop_request(ListId::Main) = 1; };
  engine.party_worker(ListId::Main);
  EXPECT_EQ(main.count(), 1);
  EXPECT_TRUE(window.told.empty());
}

TEST_F(PartyFixture, NoPlayerEndsTheLoopAtOnceAndResetsTheButton) {
  fill(main, {"C:\\a.mp3"});
  engine.start_party(ListId::Main);
  window.run_threads();
  // The missing player is reported once, and the song stays in its list because it never started.
  EXPECT_EQ(ui.no_player_count, 1);
  EXPECT_EQ(main.count(), 1);
  EXPECT_EQ(window.captions[Ctl::PartyMain], "&1 loop main");
  EXPECT_EQ(engine.running(ListId::Main), 0);
}

TEST_F(PartyFixture, SongMovedToTheTopPlaysNextAndBecomesTheHint) {
  players.add(0x10);
  fill(main, {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"});
  bool moved = false;
  each_sleep = [&] {
    // Waits until "a" has played for a second. It left the list when it started, and "b" has been
    // shown as the hint by then.
    if (!moved && player().started.size() == 1 && player().position_ms >= 1000) {
      main.select(1);  // "c" after "a" moved out
      main.top();
      moved = true;
    }
  };
  engine.party_worker(ListId::Main);
  EXPECT_EQ(player().started, (std::vector<std::string>{"C:\\a.mp3", "C:\\c.mp3", "C:\\b.mp3"}));
  ASSERT_GE(window.hints.size(), 2u);
  EXPECT_EQ(window.hints[0], "b.mp3 (00:03)");
  EXPECT_EQ(window.hints[1], "c.mp3 (00:03)");
}

TEST_F(PartyFixture, ScheduleHoldMakesTheLoopWaitBeforeItsNextSong) {
  players.add(0x10);
  fill(main, {"C:\\a.mp3", "C:\\b.mp3"});
  engine.schedule_hold() = 1;
  int held_sleeps = 0;
  each_sleep = [&] {
    // Counts sleeps only while the hold is on and lifts it at the twentieth. A loop that ignored
    // the hold would finish with a smaller count.
    if (engine.schedule_hold() && ++held_sleeps == 20) engine.schedule_hold() = 0;
  };
  engine.party_worker(ListId::Main);
  EXPECT_EQ(held_sleeps, 20);
  EXPECT_EQ(player().started.size(), 2u);
}

TEST_F(PartyFixture, NextOnTheLastSongOfAListLoopStartsTheFirst) {
  players.add(0x10);
  fill(main, {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"});
  // With nothing selected the loop begins at the first song.
  main.select(-1);
  each_sleep = [&] {
    // Asks for the next song half a second into the third and last one, so the loop has to wrap
    // from index 2 to index 0.
    if (player().started.size() == 3 && player().state == 1 && player().position_ms >= 500) engine.next();
    // A list loop has no end of its own while songs remain, so the test stops it once the wrap is
    // seen.
    if (player().started.size() == 4) engine.stop_loop() = 1;
  };
  engine.start_list_loop(ListId::Main);
  window.run_threads();
  EXPECT_EQ(player().started, (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3", "C:\\a.mp3"}));
  EXPECT_EQ(main.count(), 3);  // nothing moved
  EXPECT_EQ(played.count(), 0);
  EXPECT_EQ(window.captions[Ctl::LoopList], "L&oop list");
  EXPECT_EQ(engine.loop_running(), 0);
  EXPECT_FALSE(window.blinking[2]);
}

TEST_F(PartyFixture, DeletingWhileLoopingNeverReadsPastTheEnd) {
  players.add(0x10);
  fill(main, {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"});
  main.select(1);
  bool deleted = false;
  each_sleep = [&] {
    if (!deleted && player().started.size() == 1 && player().position_ms > 500) {
      // The higher index goes first, so that the second removal still hits "b", the song now
      // playing. Only "a" is left, and the following position lies past the end: the loop must
      // wrap to index 0, twice.
      main.remove_at(2);
      main.remove_at(1);
      deleted = true;
    }
    if (player().started.size() == 3) engine.stop_loop() = 1;
  };
  engine.start_list_loop(ListId::Main);
  window.run_threads();
  EXPECT_EQ(player().started, (std::vector<std::string>{"C:\\b.mp3", "C:\\a.mp3", "C:\\a.mp3"}));
}

TEST_F(PartyFixture, ListLoopEndsWhenItsListIsEmptied) {
  players.add(0x10);
  fill(support, {"C:\\a.mp3"});
  each_sleep = [&] {
    // The count check makes this clear the list once. No stop is requested, so the empty list
    // alone has to end the loop.
    if (support.count() && !player().started.empty()) support.clear();
  };
  engine.start_list_loop(ListId::Support);
  EXPECT_EQ(engine.looped_list(), 2);
  window.run_threads();
  EXPECT_EQ(engine.loop_running(), 0);
  EXPECT_EQ(player().started.size(), 1u);
}

TEST_F(PartyFixture, StopWithoutALoopSendsOneStopFadeSetsAllStopRequests) {
  players.add(0x10);
  // No loop runs in this test to find the player, so the link is connected by hand.
  link.Connect();
  engine.stop_everything();
  EXPECT_EQ(player().stops, 1);
  // Cleared so that the check below can pass only if fade() sets the request again.
  engine.stop_request(ListId::Main) = 0;
  engine.fade();
  players.pump();
  EXPECT_EQ(engine.stop_request(ListId::Main), 1);
  EXPECT_EQ(engine.stop_request(ListId::Support), 1);
  EXPECT_EQ(engine.stop_loop(), 1);
  EXPECT_EQ(player().fades, 1);
}

TEST_F(PartyFixture, BlinkTimersAlternateListLabelAndBusyWord) {
  engine.start_party(ListId::Support);
  window.run_threads();  // no player: the loop ends at once
  // Each timer keeps its own phase: the three ticks of timer 1 do not disturb timer 0, which
  // begins with its label although the main loop was never started.
  EXPECT_EQ(engine.blink_tick(1), "SUPPLIST");
  EXPECT_EQ(engine.blink_tick(1), "PLAYING");
  EXPECT_EQ(engine.blink_tick(1), "SUPPLIST");
  EXPECT_EQ(engine.blink_tick(0), "MAINLIST");
  EXPECT_EQ(engine.blink_tick(0), "PLAYING");
  struct Case {
    ListId looped;
    const char* label;
  } cases[] = {{ListId::Main, "MAINLIST"}, {ListId::Support, "SUPPLIST"}, {ListId::Played, "PLAYLIST"}};
  for (const Case& c : cases) {
    engine.start_list_loop(c.looped);
    window.run_threads();
    // Timer 2 takes its label from the list looped last. Two ticks a case bring it back to the
    // label for the next one.
    EXPECT_EQ(engine.blink_tick(2), c.label);
    EXPECT_EQ(engine.blink_tick(2), "LOOPING");
  }
}

TEST_F(PartyFixture, PlayOnlyAndPlayAndMove) {
  players.add(0x10);
  fill(support, {"C:\\a.mp3", "C:\\b.mp3"});
  EXPECT_TRUE(engine.play_only(ListId::Support, 1));
  EXPECT_EQ(support.count(), 2);
  EXPECT_TRUE(engine.play_and_move(ListId::Support, 0));
  EXPECT_EQ(paths(support), std::vector<std::string>{"C:\\b.mp3"});
  EXPECT_EQ(paths(played), std::vector<std::string>{"C:\\a.mp3"});
  // An index of -1 and an index into an empty list are both refused.
  EXPECT_FALSE(engine.play_and_move(ListId::Support, -1));
  EXPECT_FALSE(engine.play_and_move(ListId::Main, 0));
  players.players.clear();
  EXPECT_FALSE(engine.play_and_move(ListId::Support, 0));  // no player: nothing moves
  EXPECT_EQ(support.count(), 1);
}

// The window thread waits in stop everything while a loop on a real thread keeps calling the
// window: the wait serves those calls, so the loop reaches its end and the wait returns.
class ThreadedWindow : public FakeWindow {
 public:
  std::mutex m;
  std::condition_variable cv;
  // Pointers to the caller's work and done flag, both in the frame of a caller blocked in
  // on_window. They stay valid because that caller cannot return before its flag is set.
  std::deque<std::pair<const std::function<void()>*, bool*>> calls;
  std::thread::id window_thread = std::this_thread::get_id();
  std::vector<std::thread> started;

  void on_window(const std::function<void()>& work) override {
    // The window thread must run its own work directly: it is the one that serves the queue, so it
    // would wait for itself forever.
    if (std::this_thread::get_id() == window_thread) {
      work();
      return;
    }
    bool done = false;
    std::unique_lock<std::mutex> lock(m);
    calls.push_back({&work, &done});
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
  }
  // Waits up to a millisecond for a first call, whatever time is asked for, then serves until the
  // queue is empty.
  void wait_serving(int) override {
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, std::chrono::milliseconds(1), [&] { return !calls.empty(); });
    while (!calls.empty()) {
      auto c = calls.front();
      calls.pop_front();
      // The work runs unlocked, so that it may call the window itself and other threads can queue
      // meanwhile. The flag is set under the lock again, so the waiting thread cannot miss the
      // wake-up.
      lock.unlock();
      (*c.first)();
      lock.lock();
      *c.second = true;
      cv.notify_all();
    }
  }
  // Starts a real thread at once. The test has to join it, since destroying a joinable std::thread
  // ends the program.
  void start_thread(std::function<void()> work) override { started.emplace_back(std::move(work)); }
};

// A transport safe for two threads, with a player whose songs never end.
class LockedPlayers : public FakePlayers {
 public:
  std::mutex lock;
  intptr_t send(WindowHandle w, unsigned msg, uintptr_t wp, intptr_t lp) override {
    std::lock_guard<std::mutex> g(lock);
    return FakePlayers::send(w, msg, wp, lp);
  }
  void post(WindowHandle w, unsigned msg, uintptr_t wp, intptr_t lp) override {
    std::lock_guard<std::mutex> g(lock);
    FakePlayers::post(w, msg, wp, lp);
  }
};

class RealSleepClock : public FakeClock {
 public:
  // Sleeps one real millisecond for any request, which keeps the test short and still lets the
  // other thread run.
  void sleep_ms(int) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

TEST(PartyThreads, StopEverythingServesTheLoopUntilItEnds) {
  // Once with the player still there, and once with the player gone in the middle of a song; the
  // stop has to end the loop in both.
  for (bool player_gone : {false, true}) {
    ListFixture fx;
    LockedPlayers players;
    players.record_log = false;
    players.add(0x10);
    players.song_ms[""] = 0;
    FakeLinkUi ui;
    ThreadedWindow window;
    RealSleepClock clock;
    CPlayerLink link(players, ui);
    SongList main(ListKind::Songs, fx.services()), support(ListKind::Songs, fx.services()),
        played(ListKind::Songs, fx.services());
    played.set_played(true);
    for (const char* p : {"C:\\a", "C:\\b"}) {
      fx.files.add(p, 1);
      main.AddSong(p, nullptr);
    }
    // About twelve days in milliseconds, so the song cannot end by itself during the test.
    players.song_ms["C:\\a"] = 1 << 30;
    PartyEngine engine(main, support, played, link, window, clock);
    engine.start_party(ListId::Main);
    // Let the loop start its song (serving its calls), then stop everything. The bound is only
    // reached by a fault; the threads are stopped and joined either way.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (played.count() == 0 && std::chrono::steady_clock::now() < give_up) window.wait_serving(1);
    // An EXPECT and not an ASSERT: leaving here would skip the stop and the joins below.
    EXPECT_EQ(played.count(), 1) << "the loop did not start its song";
    if (player_gone) {
      // The worker may be talking to the player at this moment, so the list of players changes
      // under the transport's lock.
      std::lock_guard<std::mutex> g(players.lock);
      players.players.clear();
    }
    engine.stop_everything();
    EXPECT_FALSE(engine.any_running());
    EXPECT_EQ(window.captions[Ctl::PartyMain], "&1 loop main");
    // The workers use the engine, the lists and the window of this pass, so they must end before
    // those go out of scope.
    for (auto& t : window.started) t.join();
    // "b" was never started, so it is still in its list.
    EXPECT_EQ(main.count(), 1);
  }
}

}  // namespace
