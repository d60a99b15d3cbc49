// The workers' lifetimes: their running flags drop whatever ends them, and a watcher that is slow to
// stop is waited for before another one starts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "soiree/scheduler.h"
#include "soiree/tests/fakes.h"

using namespace soiree_test;

namespace {

// A window side whose calls fail (a worker meets an exception wherever it reaches the window).
class ThrowingWindow : public FakeWindow {
 public:
  void on_window(const std::function<void()>&) override { throw std::runtime_error("window call failed"); }
};

class PlainScheduleSide : public ScheduleSide {
 public:
  FakeAsker ask;
  std::unique_ptr<Progress> create_progress() override {
    return std::make_unique<FakeProgress>(std::make_shared<FakeProgress::Log>());
  }
  void scheduler_to_front() override {}
  Asker& asker() override { return ask; }
};

TEST(WorkerLifetime, EveryWorkerLowersItsRunningFlagWhenItThrows) {
  ListFixture fx;
  FakePlayers players;
  players.add(0x10);
  FakeLinkUi ui;
  CPlayerLink link(players, ui);
  ThrowingWindow window;
  SongList main(ListKind::Songs, fx.services()), support(ListKind::Songs, fx.services()),
      played(ListKind::Songs, fx.services()), schedule(ListKind::Schedule, fx.services());
  PartyEngine party(main, support, played, link, window, fx.clock);
  PlainScheduleSide side;
  ScheduleEngine engine(schedule, party, link, window, side, fx.clock);
  AlarmWatcher alarm(party, window, fx.clock);
  struct Case {
    const char* worker;
    std::function<void()> body;
    std::atomic<int>& running;
  } cases[] = {
      {"party loop", [&] { party.party_worker(ListId::Main); }, party.running(ListId::Main)},
      {"list loop", [&] { party.list_loop_worker(); }, party.loop_running()},
      {"schedule waiter", [&] { engine.waiter_worker(); }, engine.waiter_running},
      {"schedule chain", [&] { engine.chain_worker(); }, engine.chain_running},
      {"alarm watcher", [&] { alarm.watcher_worker(); }, alarm.running},
  };
  for (const Case& c : cases) {
    c.running = 1;  // as the starter raises it before the thread runs
    EXPECT_THROW(c.body(), std::runtime_error) << c.worker;
    EXPECT_EQ(c.running, 0) << c.worker;
  }
}

// Real threads. Calls to the window run one at a time (as on the one window thread); waiting
// serves them. The clock's time is set by the test; a closed gate holds a sleeping worker.
class GatedClock : public Clock {
 public:
  std::atomic<int64_t> seconds{20000LL * 86400 + 8 * 3600};
  int64_t now() override { return seconds; }
  LocalTime local(int64_t t) override {
    const int64_t d = ((t % 86400) + 86400) % 86400;
    return {static_cast<int>(d / 3600), static_cast<int>(d / 60 % 60), static_cast<int>(d % 60)};
  }
  int64_t today_at(int h, int m, int s) override { return seconds / 86400 * 86400 + h * 3600 + m * 60 + s; }
  void sleep_ms(int) override {
    std::unique_lock<std::mutex> lock(gate_lock);
    ++sleepers;
    gate_changed.notify_all();
    gate_changed.wait(lock, [this] { return !gate_closed; });
    --sleepers;
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void set_gate(bool closed) {
    std::lock_guard<std::mutex> lock(gate_lock);
    gate_closed = closed;
    gate_changed.notify_all();
  }
  // Waits until a worker sleeps behind the closed gate.
  void wait_for_sleeper() {
    std::unique_lock<std::mutex> lock(gate_lock);
    gate_changed.wait(lock, [this] { return sleepers > 0; });
  }

  std::mutex gate_lock;
  std::condition_variable gate_changed;
  bool gate_closed = false;
  int sleepers = 0;
};

class ThreadWindow : public WindowSide {
 public:
  std::mutex window_thread;
  std::vector<std::thread> threads;
  // Called on each wait of the window thread, with the number of waits so far.
  std::function<void(int)> on_wait;
  int waits = 0;

  ~ThreadWindow() override {
    for (auto& t : threads) t.join();
  }
  void on_window(const std::function<void()>& work) override {
    std::lock_guard<std::mutex> lock(window_thread);
    work();
  }
  void enable(Ctl, bool) override {}
  void set_caption(Ctl, const std::string&) override {}
  void set_next_hint(const std::string&) override {}
  void set_title(const std::string&) override {}
  void start_blink(int) override {}
  void stop_blink(int) override {}
  void tell(const std::string&) override {}
  void start_thread(std::function<void()> work) override { threads.emplace_back(std::move(work)); }
  void wait_serving(int) override {
    ++waits;
    if (on_wait) on_wait(waits);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

// The alarm dialog closes twice while the first watcher is slow to stop (here: held in its sleep
// until after the five-second report): only one watcher is ever left running, so the alarm fires
// once.
TEST(WorkerLifetime, AlarmRestartWaitsForASlowWatcherSoTheAlarmFiresOnce) {
  ListFixture fx;
  FakePlayers players;
  FakeLinkUi ui;
  CPlayerLink link(players, ui);
  GatedClock clock;
  ThreadWindow window;
  SongList main(ListKind::Songs, fx.services()), support(ListKind::Songs, fx.services()),
      played(ListKind::Songs, fx.services());
  PartyEngine party(main, support, played, link, window, clock);
  AlarmWatcher alarm(party, window, clock);
  std::atomic<int> fired{0};
  alarm.fire = [&](int, int) { ++fired; };
  alarm.settings = {1, 1, 0, 9, 0, 0};  // armed for 09:00:00; the clock reads 08:00:00

  clock.set_gate(true);
  alarm.restart();
  clock.wait_for_sleeper();
  // The gate opens once the report has been made (after about five seconds of waiting).
  window.on_wait = [&](int n) {
    if (n > 60) clock.set_gate(false);
  };
  EXPECT_FALSE(alarm.restart());
  clock.set_gate(false);
  clock.seconds = clock.today_at(9, 0, 0);
  for (auto& t : window.threads) t.join();
  window.threads.clear();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(alarm.running, 0);
}

}  // namespace
