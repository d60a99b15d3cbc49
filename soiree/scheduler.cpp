/*
 * Plays timed list entries from worker threads and watches for the alarm time. The waiter looks
 * for entries that came due since its last sweep, stops a running chain and starts a new one
 * there; the chain plays on until a later timed entry, the end of the list, a cancel or a stop
 * request. The threads signal each other through atomic flags and reach the list and the controls
 * through on_window. So the window thread must keep serving while it waits for a worker, and a
 * stop flag is lowered only once that worker has ended.
 */
#include "soiree/scheduler.h"

#include <vector>

namespace {

constexpr Ctl kChainDisabled[] = {Ctl::PlaySong, Ctl::PlaySongNoMove, Ctl::LoopList,  Ctl::Fade,       Ctl::Stop,
                                  Ctl::Pause,    Ctl::PartyMain,      Ctl::PartySupport, Ctl::FadeToNext, Ctl::Next};

}  // namespace

// Negative start times mark untimed entries, and a clock that stood still or went back makes
// nothing due. For a start at 20:00:00 the trigger is 19:59:54: with previous at 19:59:53 and now
// at 19:59:54, after is 1 and the entry is due; in the next sweep after is 0, so it does not start
// twice.
bool ScheduleEngine::is_due(int32_t start_time, int64_t previous, int64_t now) {
  if (start_time < 0 || now <= previous) return false;
  constexpr int64_t kDay = 86400;
  if (now - previous >= kDay) return true;
  auto seconds_of_day = [this](int64_t moment) {
    const LocalTime t = clock_.local(moment);
    return static_cast<int64_t>(t.hour) * 3600 + t.minute * 60 + t.second;
  };
  const int64_t trigger = seconds_of_day(static_cast<int64_t>(start_time) - kScheduleLead);
  // Seconds from the previous sweep forward to the trigger, across midnight if need be. Trigger
  // 00:00:02 and previous 23:59:58 give 2 - 86398 = -86396, and adding a day makes 4; the addition
  // is needed because % keeps the negative sign.
  const int64_t after = ((trigger - seconds_of_day(previous)) % kDay + kDay) % kDay;
  return after >= 1 && after <= now - previous;
}

void ScheduleEngine::wait_while(std::atomic<int>& flag, bool on_window_thread) {
  while (flag) {
    // Workers call on_window and wait for its result, so a plain sleep on the window thread would
    // leave both sides waiting for each other.
    if (on_window_thread)
      w_.wait_serving(100);
    else
      clock_.sleep_ms(100);
  }
}

void ScheduleEngine::start_waiting() {
  while (waiter_running) {
    stop_waiting = 1;
    w_.wait_serving(100);
  }
  stop_waiting = 0;
  // Raised before the thread exists, so that a call made right afterwards already sees a waiter to
  // stop.
  waiter_running = 1;
  w_.start_thread([this] { waiter_worker(); });
}

void ScheduleEngine::end_waiting() {
  while (waiter_running) {
    stop_waiting = 1;
    w_.wait_serving(100);
  }
  stop_waiting = 0;
}

void ScheduleEngine::close() {
  if (chain_running) {
    stop_chain = 1;
    link_.FadeOutWait();
    wait_while(chain_running, true);
  }
  while (waiter_running) {
    stop_waiting = 1;
    // The waiter may have been just about to start a chain and have lowered stop_chain again, so
    // the request is repeated on each pass.
    if (chain_running) {
      stop_chain = 1;
      link_.FadeOut();
    }
    w_.wait_serving(100);
  }
  stop_waiting = 0;
}

void ScheduleEngine::waiter_worker() {
  const RunningFlag running_now(waiter_running);
  last_started = -1;
  std::atomic<int>& hold = party_.schedule_hold();
  // The first sweep looks at its own second only.
  int64_t previous = clock_.now() - 1;
  while (!stop_waiting) {
    const int64_t now = clock_.now();
    std::vector<int32_t> starts;
    // The start times are copied on the window thread, which owns the list; the sweep then works
    // on the copy.
    w_.on_window([&] {
      for (const SongEntry& e : list_.entries()) starts.push_back(e.start_time);
    });
    for (size_t i = 0; i < starts.size() && !stop_waiting; ++i) {
      if (!is_due(starts[i], previous, now) || static_cast<int>(i) == last_started) continue;
      hold = 1;
      stop_chain = 1;
      wait_while(chain_running, false);
      // Set after the wait, because the ending chain resets last_started to -1, and before the new
      // thread starts, because chain_worker takes its first index from it.
      last_started = static_cast<int>(i);
      stop_chain = 0;
      chain_running = 1;
      w_.start_thread([this] { chain_worker(); });
    }
    // Moves forward only: after the clock is set back, nothing is due until it passes the latest
    // sweep again.
    if (now > previous) previous = now;
    clock_.sleep_ms(100);
  }
  stop_chain = 1;
  wait_while(chain_running, false);
  hold = 0;
}

void ScheduleEngine::chain_worker() {
  const RunningFlag running_now(chain_running);
  std::atomic<int>& hold = party_.schedule_hold();
  int i = last_started;
  const int started_at = i;
  std::unique_ptr<Progress> progress = side_.create_progress();
  progress->set_title("Playing schedule");
  hold = 1;
  std::string name;
  w_.on_window([&] {
    side_.scheduler_to_front();
    for (Ctl c : kChainDisabled) w_.enable(c, false);
    if (i >= 0 && i < list_.count()) name = list_.entry(i).name;
  });
  progress->set_status(name + " (Loading Song)");
  link_.FadeOutWait();

  for (;;) {
    if (stop_chain) break;
    int n = 0;
    SongEntry e;
    std::string next_text;
    w_.on_window([&] {
      n = list_.count();
      if (i >= 0 && i < n) {
        e = list_.entry(i);
        if (i + 1 >= n || list_.entry(i + 1).start_time >= 0)
          next_text = "This is the last schedule file.";
        else
          next_text = "Next one: " + list_.entry(i + 1).name;
      }
    });
    if (i < 0 || i >= n) break;
    // A later timed entry belongs to the waiter.
    if (e.start_time >= 0 && i > started_at) break;
    w_.on_window([&] {
      w_.set_title("Playing schedule: " + e.name);
      list_.select(i);
    });
    progress->set_title("Playing schedule");
    progress->set_status(e.name + " (Loading Information)");
    link_.PlayFile(e.path);
    // Gives the player time to load the file; asked too early, it could report no playback and the
    // chain would move on to the next entry.
    clock_.sleep_ms(2000);
    const int length = link_.GetLength();
    progress->set_range(0, length);
    progress->set_position(0);
    progress->set_status(e.name + " (" + std::to_string(length) + " seconds)");
    bool cancelled = false;
    if (!stop_chain) {
      std::string second_shown;
      int position_shown = 0;
      bool first = true;
      while (link_.IsPlaying()) {
        if (first || next_text != second_shown) {
          progress->set_second_status(next_text);
          second_shown = next_text;
        }
        const int position = link_.GetPosition();
        if (first || position != position_shown) {
          progress->set_position(position);
          position_shown = position;
        }
        first = false;
        if (progress->check_cancel()) {
          Question q;
          q.text = "Are you sure you want to cancel schedule?";
          q.buttons = Buttons::YesNo;
          q.icon = Icon::Question;
          if (side_.asker().ask(q) == Answer::Yes) {
            link_.FadeOutWait();
            cancelled = true;
            break;
          }
        }
        clock_.sleep_ms(100);
        if (stop_chain) break;
        // The next entry may have changed meanwhile.
        w_.on_window([&] {
          const int count = list_.count();
          if (i + 1 >= count || list_.entry(i + 1).start_time >= 0)
            next_text = "This is the last schedule file.";
          else
            next_text = "Next one: " + list_.entry(i + 1).name;
        });
      }
    }
    if (cancelled) break;
    clock_.sleep_ms(100);
    ++i;
  }

  w_.on_window([&] {
    for (Ctl c : kChainDisabled) w_.enable(c, true);
  });
  last_started = -1;
  // On a stop request the hold stays up: the waiter keeps it for the chain it starts next, or
  // lowers it when it ends itself.
  if (stop_chain != 1) hold = 0;
  progress.reset();
}

bool AlarmWatcher::stop_watcher() {
  if (!running) return true;
  stop = 1;
  w_.wait_serving(200);
  // At most 50 further passes of 100 ms; the window thread is served meanwhile because the watcher
  // may be inside on_window.
  for (int waited = 0; running && waited < 5000; waited += 100) w_.wait_serving(100);
  return !running;
}

void AlarmWatcher::wait_ended() {
  if (!running) return;
  stop = 1;
  while (running) w_.wait_serving(100);
}

bool AlarmWatcher::restart() {
  const bool ended = stop_watcher();
  // One that outlived the report is still waited for: with two watchers the alarm would fire
  // twice, and its stop request must stay raised until it has seen it.
  wait_ended();
  stop = 0;
  if (settings.on == 1) {
    running = 1;
    w_.start_thread([this] { watcher_worker(); });
  }
  return ended;
}

void AlarmWatcher::watcher_worker() {
  const RunningFlag running_now(running);
  AlarmSettings a;
  // The watcher works on this copy, so changed settings take effect through restart.
  w_.on_window([&] { a = settings; });
  while (!stop) {
    const LocalTime t = clock_.local(clock_.now());
    if (t.hour == a.hour && t.minute == a.minute && t.second == a.second) {
      const bool held = party_.schedule_hold() != 0;
      w_.on_window([&] {
        // The alarm is disarmed even when a schedule holds the player and the action is skipped.
        settings.on = 0;
        if (!held && fire) fire(a.list, a.action);
      });
      break;
    }
    clock_.sleep_ms(100);
  }
}
