/*
 * Plays songs through the player link, either once on command or from loops on worker threads.
 * Starting a loop first stops all running ones, then clears that loop's stop flag, raises its
 * running flag and hands the body to a new thread. Workers touch the song lists only inside
 * on_window, while sleeping and asking the player happen outside it, so the window stays
 * responsive. Stop flags, running flags and the skip count are atomics shared by both sides.
 */
#include "soiree/party_engine.h"

SongList& PartyEngine::list(ListId id) {
  switch (id) {
    case ListId::Main:
      return main_;
    case ListId::Support:
      return support_;
    default:
      return played_;
  }
}

std::string not_played_text(const std::string& path) {
  return "'" + path + "'\r\rWinAmp did not start playing this song. Playing stopped; the song stays in its list.";
}

std::string PartyEngine::start_song(ListId id, int i) {
  std::string path, text;
  w_.on_window([&] {
    path = list(id).path_at(i);
    text = list(id).line(i);
  });
  // A non-empty result means only that a player was found and the start was posted to it, not that
  // the song is heard yet; the loops check that through playing_started.
  if (path.empty() || !link_.PlayFile(path)) return {};
  w_.on_window([&] { w_.set_title(text); });
  return path;
}

void PartyEngine::move_played(ListId id, int i, const std::string& path) {
  w_.on_window([&] {
    SongList& l = list(id);
    // The user may have changed the list while the player was being reached: move the entry
    // that was played.
    int at = l.path_at(i) == path ? i : -1;
    // If two songs were inserted above entry 0 meanwhile, the scan finds the played one at 2. It
    // stops at the first match, so of duplicates the topmost moves; if the entry is gone, nothing
    // moves.
    for (int k = 0; at < 0 && k < l.count(); ++k)
      if (l.path_at(k) == path) at = k;
    if (at >= 0) l.MoveSongTo(played_, at, &played_);
  });
}

bool PartyEngine::play_and_move(ListId id, int i) {
  const std::string path = start_song(id, i);
  if (path.empty()) return false;
  move_played(id, i, path);
  return true;
}

bool PartyEngine::play_only(ListId id, int i) { return !start_song(id, i).empty(); }

// The stop flags are still raised on return, so a caller that starts a loop must clear that loop's
// flag after this call, not before.
void PartyEngine::stop_everything() {
  stop_main_ = 1;
  stop_support_ = 1;
  stop_loop_ = 1;
  // At least one stop reaches the player; then keep stopping until every loop has ended,
  // serving the loops' calls to the window meanwhile so that they can reach their last step.
  do {
    link_.Stop();
    w_.wait_serving(0);
  } while (any_running());
}

// Unlike stop_everything this does not wait: the flags go up before the fade, so a loop that sees
// the song end finds the stop request instead of starting the next song.
void PartyEngine::fade() {
  stop_main_ = 1;
  stop_support_ = 1;
  stop_loop_ = 1;
  link_.FadeOut();
}

void PartyEngine::start_party(ListId id) {
  stop_everything();
  stop_request(id) = 0;
  const int timer = id == ListId::Main ? 0 : 1;
  blink_[timer] = 0;
  w_.start_blink(timer);
  // Marked running before the thread starts, so that a stop arriving before its first step
  // still waits for it.
  running(id) = 1;
  w_.start_thread([this, id] { party_worker(id); });
}

void PartyEngine::start_list_loop(ListId selected) {
  stop_loop_ = 0;
  stop_everything();
  w_.wait_serving(100);
  stop_loop_ = 0;
  // Set before the thread starts, because the worker reads it once at its beginning; blink_tick
  // reads it for the caption.
  looped_ = static_cast<int>(selected);
  blink_[2] = 0;
  w_.start_blink(2);
  run_loop_ = 1;
  w_.start_thread([this] { list_loop_worker(); });
}

std::string PartyEngine::blink_tick(int timer) {
  if (timer < 0 || timer > 2) return {};
  // Starting from 0, the ticks of timer 0 give "MAINLIST", "PLAYING", "MAINLIST" and so on.
  const int shown = blink_[timer];
  blink_[timer] = shown ? 0 : 1;
  if (shown) return timer == 2 ? kBusyLooping : kBusyPlaying;
  if (timer == 0) return "MAINLIST";
  if (timer == 1) return "SUPPLIST";
  switch (static_cast<ListId>(looped_.load())) {
    case ListId::Main:
      return "MAINLIST";
    case ListId::Support:
      return "SUPPLIST";
    default:
      return "PLAYLIST";
  }
}

int PartyEngine::count_on_window(ListId id) {
  int n = 0;
  w_.on_window([&] { n = list(id).count(); });
  return n;
}

void PartyEngine::update_hint(ListId id, int i, std::string& remembered) {
  std::string text;
  w_.on_window([&] {
    text = list(id).line(i);
    if (text != remembered) w_.set_next_hint(text);
  });
  remembered = text;
}

// With 50 polls it sleeps 50 times 100 ms, about 5 seconds plus the queries, and asks once more
// before giving up. Playing or a skip is tested before the stop flag and so wins over it.
bool PartyEngine::wait_started(std::atomic<int>& stop, int skips) {
  for (int poll = 0;; ++poll) {
    if (link_.IsPlaying() || skips_ != skips) return true;
    if (stop || poll >= start_wait_polls) return false;
    clock_.sleep_ms(100);
  }
}

bool PartyEngine::playing_started(std::atomic<int>& stop, const std::string& path, int skips) {
  if (wait_started(stop, skips)) return true;
  if (!stop && link_.IsAlive()) w_.tell(not_played_text(path));
  return false;
}

void PartyEngine::party_worker(ListId id) {
  std::atomic<int>& stop = stop_request(id);
  // Declared ahead of the window update at the end, so the flag drops after it; otherwise a
  // restarted party could have its new blink stopped by the old worker.
  const RunningFlag running_now(running(id));
  std::string hint;
  if (link_.Connect() && count_on_window(id) > 0) {
    for (;;) {
      if (stop || !link_.IsAlive()) break;
      while (hold_ && !stop) clock_.sleep_ms(100);
      // Read before the start, so that a skip arriving right after it already counts.
      const int skips = skips_;
      const std::string path = start_song(id, 0);
      w_.on_window([&] {
        w_.enable(Ctl::FadeToNext, true);
        w_.enable(Ctl::Next, true);
      });
      // A song moves to the played list once the player plays it, so that a player that takes
      // the song but does not play it cannot empty the list.
      if (!path.empty()) {
        if (!playing_started(stop, path, skips)) break;
        move_played(id, 0, path);
        while (!stop) {
          clock_.sleep_ms(100);
          // The playing song has left the list by now, so entry 0 is the next one.
          update_hint(id, 0, hint);
          if (!link_.IsPlaying()) break;
        }
      }
      if (count_on_window(id) == 0) break;
    }
  }
  const bool main = id == ListId::Main;
  w_.on_window([&] {
    w_.enable(Ctl::PlaySong, true);
    w_.enable(main ? Ctl::PartyMain : Ctl::PartySupport, true);
    w_.enable(Ctl::FadeToNext, false);
    w_.enable(Ctl::Next, false);
    w_.stop_blink(main ? 0 : 1);
    w_.set_caption(main ? Ctl::PartyMain : Ctl::PartySupport, main ? "&1 loop main" : "&2 loop supp.");
  });
}

void PartyEngine::list_loop_worker() {
  const RunningFlag running_now(run_loop_);
  std::string hint;
  const ListId id = static_cast<ListId>(looped_.load());
  if (link_.Connect()) {
    w_.on_window([&] { w_.enable(Ctl::LoopList, true); });
    int i = 0;
    bool go = false;
    w_.on_window([&] {
      const SongList& l = list(id);
      go = l.count() > 0;
      i = l.selection() >= 0 ? l.selection() : 0;
    });
    while (go) {
      if (stop_loop_ || !link_.IsAlive()) break;
      while (hold_ && !stop_loop_) clock_.sleep_ms(100);
      const int skips = skips_;
      const std::string path = start_song(id, i);
      const int played_index = i;
      w_.on_window([&] {
        w_.enable(Ctl::FadeToNext, true);
        w_.enable(Ctl::Next, true);
        list(id).select(played_index);
      });
      // Advanced before the wait, so the hint below names the coming song. With 3 entries and the
      // last playing, i is 3 and the hint shows entry 0.
      ++i;
      if (!path.empty()) {
        if (!playing_started(stop_loop_, path, skips)) break;
        while (!stop_loop_) {
          clock_.sleep_ms(100);
          int n = 0;
          std::string text;
          w_.on_window([&] {
            n = list(id).count();
            text = list(id).line(i < n ? i : 0);
            if (text != hint) w_.set_next_hint(text);
          });
          hint = text;
          if (!link_.IsPlaying()) break;
        }
      }
      const int n = count_on_window(id);
      // Counted afresh because the user may have shortened the list during the song: with i at 4
      // and 2 entries left, the loop goes on from 0.
      if (i >= n) i = 0;
      if (n == 0) break;
    }
  }
  w_.on_window([&] {
    w_.enable(Ctl::PlaySong, true);
    w_.enable(Ctl::PartyMain, true);
    w_.enable(Ctl::PartySupport, true);
    w_.enable(Ctl::LoopList, true);
    w_.enable(Ctl::FadeToNext, false);
    w_.enable(Ctl::Next, false);
    w_.stop_blink(2);
    w_.set_caption(Ctl::LoopList, "L&oop list");
  });
}
