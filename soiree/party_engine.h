#pragma once
// The party engine: playing one song on command, the party loop (plays a list from the top and
// moves each song to the played list) and the list loop (plays the selected list over and over),
// with the stop requests and running flags that the window thread and the workers share.
#include <atomic>
#include <functional>
#include <string>

#include "soiree/player_link.h"
#include "soiree/services.h"
#include "soiree/song_list.h"

enum class ListId { Main = 1, Support = 2, Played = 3 };

// The controls of the main window the engine touches.
enum class Ctl { PlaySong, PlaySongNoMove, LoopList, Fade, Stop, FadeToNext, Next, Pause, PartyMain, PartySupport };

// The main window as the engine and its workers reach it.
class WindowSide {
 public:
  virtual ~WindowSide() = default;
  // Runs `work` on the window thread and returns when it is done (directly when already there).
  virtual void on_window(const std::function<void()>& work) = 0;
  // The calls below are made on the window thread only (inside on_window or from commands).
  virtual void enable(Ctl control, bool enabled) = 0;
  virtual void set_caption(Ctl control, const std::string& text) = 0;
  // Tool tip of "Fade to &next" and "Ne&xt".
  virtual void set_next_hint(const std::string& text) = 0;
  // The window title for a text (the window adds its own part).
  virtual void set_title(const std::string& text) = 0;
  virtual void start_blink(int timer) = 0;
  virtual void stop_blink(int timer) = 0;
  // Starts `work` on a new worker thread. Each worker lowers its running flag as its last step
  // (RunningFlag); the window side waits for every thread it started before it goes away.
  virtual void start_thread(std::function<void()> work) = 0;
  // Waits about `ms` on the window thread while still serving the workers' on_window calls.
  virtual void wait_serving(int ms) = 0;
  // Shows `text` in a message box once the window thread is free; returns at once, from any
  // thread (a worker never waits for the user).
  virtual void tell(const std::string& text) = 0;
};

// What a loop shows when the player did not start a song: the song's path, then this.
std::string not_played_text(const std::string& path);

// Raises a worker's running flag for the worker's whole body and lowers it as its very last
// step, also when the body throws: whoever waits for the flag to drop does not wait forever, and
// once it has dropped the worker no longer touches what it was given.
class RunningFlag {
 public:
  explicit RunningFlag(std::atomic<int>& flag) : flag_(flag) { flag_ = 1; }
  ~RunningFlag() { flag_ = 0; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  std::atomic<int>& flag_;
};

// Blink timer captions.
constexpr const char* kBusyPlaying = "PLAYING";
constexpr const char* kBusyLooping = "LOOPING";

class PartyEngine {
 public:
  PartyEngine(SongList& main, SongList& support, SongList& played, CPlayerLink& link, WindowSide& window, Clock& clock)
      : main_(main), support_(support), played_(played), link_(link), w_(window), clock_(clock) {}

  SongList& list(ListId id);

  // Window-thread commands.
  bool play_and_move(ListId id, int i);
  bool play_only(ListId id, int i);
  void start_party(ListId id);
  void start_list_loop(ListId selected);
  void stop_everything();
  void fade();
  // The user's skips. A song skipped before the player reported it playing counts as taken, not
  // as one the player failed to play.
  void fade_to_next() {
    ++skips_;
    link_.FadeOut();
  }
  void next() {
    ++skips_;
    link_.Stop();
  }
  void pause() { link_.Pause(); }
  // Caption for a tick of blink timer 0, 1 or 2.
  std::string blink_tick(int timer);

  // The worker bodies (run on worker threads; tests call them directly).
  void party_worker(ListId id);
  void list_loop_worker();

  bool any_running() const { return run_main_ || run_support_ || run_loop_; }
  std::atomic<int>& stop_request(ListId id) { return id == ListId::Main ? stop_main_ : stop_support_; }
  std::atomic<int>& running(ListId id) { return id == ListId::Main ? run_main_ : run_support_; }
  std::atomic<int>& stop_loop() { return stop_loop_; }
  std::atomic<int>& loop_running() { return run_loop_; }
  // 1 while a schedule chain plays: the loops wait before their next song.
  std::atomic<int>& schedule_hold() { return hold_; }
  int looped_list() const { return looped_; }

  // How long a loop waits, after starting a song, for the player to report it playing
  // (in 100 ms polls). A player that answers but does not play by then ends the loop.
  int start_wait_polls = 50;

 private:
  // PlayFile of entry i, the title set to its line: the path started, empty when none was.
  std::string start_song(ListId id, int i);
  // Moves the entry with the path that was started (at i unless the list changed) to the played list.
  void move_played(ListId id, int i, const std::string& path);
  // The player handles our sent queries before the posted start, so the first status query
  // can read "stopped" although the song is about to play: wait, bounded, for it to start.
  // `skips` is the count of the user's skips (skips_) read before the song was started.
  bool wait_started(std::atomic<int>& stop, int skips);
  // After a loop started `path`: true once the player plays it, or once the user skipped it. When
  // the player answers but does not play it, the user is told and false ends the loop (as it does
  // after a stop request or when the player has gone).
  bool playing_started(std::atomic<int>& stop, const std::string& path, int skips);
  int count_on_window(ListId id);
  void update_hint(ListId id, int i, std::string& remembered);

  SongList& main_;
  SongList& support_;
  SongList& played_;
  CPlayerLink& link_;
  WindowSide& w_;
  Clock& clock_;

  std::atomic<int> stop_main_{0}, stop_support_{0}, stop_loop_{0};
  std::atomic<int> run_main_{0}, run_support_{0}, run_loop_{0};
  std::atomic<int> looped_{1};
  std::atomic<int> blink_[3] = {0, 0, 0};
  std::atomic<int> hold_{0};
  std::atomic<int> skips_{0};
};
