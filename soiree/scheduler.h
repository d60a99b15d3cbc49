#pragma once
// The schedule waiter (starts a timed entry 6 seconds before its time of day), the schedule
// chain (plays it and the untimed entries after it) and the alarm watcher.
#include <atomic>
#include <memory>
#include <string>

#include "soiree/field_texts.h"
#include "soiree/party_engine.h"

// What the scheduler's workers need of the windows beyond WindowSide.
class ScheduleSide {
 public:
  virtual ~ScheduleSide() = default;
  // A progress window owned by the calling (chain) thread.
  virtual std::unique_ptr<Progress> create_progress() = 0;
  // The scheduler window to the front (window thread only).
  virtual void scheduler_to_front() = 0;
  // Questions asked from the chain thread.
  virtual Asker& asker() = 0;
};

// Seconds a timed entry starts before its time of day.
constexpr int kScheduleLead = 6;

class ScheduleEngine {
 public:
  ScheduleEngine(SongList& schedule, PartyEngine& party, CPlayerLink& link, WindowSide& window, ScheduleSide& side,
                 Clock& clock)
      : list_(schedule), party_(party), link_(link), w_(window), side_(side), clock_(clock) {}

  // Window-thread commands.
  void start_waiting();
  void end_waiting();
  // Closing the scheduler window (after its question): ends chain and waiter.
  void close();

  // Worker bodies.
  void waiter_worker();
  void chain_worker();

  // Whether the local time of day of an entry's trigger moment (start - 6 s) lies after that of
  // the previous sweep, `previous`, and not after that of `now`: a sweep made late (the window
  // thread was busy) still starts what came due since the sweep before.
  bool is_due(int32_t start_time, int64_t previous, int64_t now);

  std::atomic<int> waiter_running{0}, stop_waiting{0}, chain_running{0}, stop_chain{0}, last_started{-1};

 private:
  void wait_while(std::atomic<int>& flag, bool on_window_thread);

  SongList& list_;
  PartyEngine& party_;
  CPlayerLink& link_;
  WindowSide& w_;
  ScheduleSide& side_;
  Clock& clock_;
};

// The alarm: settings, its watcher and what it starts.
class AlarmWatcher {
 public:
  // `fire` starts the alarm's action on the window thread.
  AlarmWatcher(PartyEngine& party, WindowSide& window, Clock& clock) : party_(party), w_(window), clock_(clock) {}

  AlarmSettings settings;
  std::atomic<int> running{0}, stop{0};

  // After the alarm dialog closed: stop the running watcher (true when it ended in time), wait
  // for its end however long it takes, then start a new one when armed.
  bool restart();
  // Stops a running watcher; false when it did not end within about 5 seconds (it may still
  // run: wait_ended before anything it uses goes away).
  bool stop_watcher();
  // Asks a running watcher to stop and waits, serving the window thread, until it has ended.
  void wait_ended();
  void watcher_worker();
  // Starts the alarm's action (window thread).
  std::function<void(int list, int action)> fire;

 private:
  PartyEngine& party_;
  WindowSide& w_;
  Clock& clock_;
};
