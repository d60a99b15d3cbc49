#pragma once
// The player behind `standin play`, in three parts: its lifetime and script (player_app.cpp), its
// window and the messages it answers (play_window.cpp), and the sound path with its plug-ins and
// the fade (playback_control.cpp).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "dsp_host.h"
#include "play_options.h"
#include "song_files.h"
#include "standin/play_script.h"
#include "standin/player_model.h"
#include "vis_host.h"

class PlayerApp {
 public:
  explicit PlayerApp(const PlayOptions& options);
  ~PlayerApp();

  bool start(std::string& error);
  int loop();
  LRESULT handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

 private:
  static constexpr UINT_PTR kTickTimer = 1;
  static constexpr UINT kTickMs = 20;
  // How long closing waits for the playback and visualization threads: a plug-in that has not
  // returned by then is reported and left behind, and the player closes anyway.
  static constexpr DWORD kThreadEndLimitMs = 5000;

  // player_app.cpp
  void event(const std::string& line);
  void tick();
  void run_step(const ScriptStep& step);
  // play_window.cpp
  bool create_window(std::string& error);
  void create_controls(HWND hwnd);
  void refresh();
  // The waiting messages of this thread, keys routed as in the main loop; false on WM_QUIT (then
  // in `quit_code`).
  bool dispatch_waiting_messages(int& quit_code);
  // playback_control.cpp
  bool start_audio(std::string& error);
  void apply_gain();
  void fade_out();
  bool fade_step();
  void end_fade();
  void toggle_vis();
  void configure_plugins();
  void shut_down();

  PlayOptions options_;
  std::unique_ptr<PlayerClock> clock_;
  ManualClock* manual_ = nullptr;
  DeviceClock* device_clock_ = nullptr;  // set when sound goes through the wave output
  WavSongSource songs_;
  std::unique_ptr<PlayerModel> model_;
  std::string program_path_;
  std::vector<ScriptStep> script_;
  size_t next_step_ = 0;
  DWORD started_ = 0;
  std::FILE* log_ = nullptr;
  HWND hwnd_ = nullptr;
  HWND title_text_ = nullptr, time_text_ = nullptr, status_text_ = nullptr;
  std::string shown_title_, shown_time_;
  bool fading_ = false;
  uint64_t fade_request_ = 0;  // the request that started the song being faded
  DWORD fade_start_ = 0;
  int64_t fade_drained_at_ms_ = -1;  // the song position at which the device has played the fade out
  float fade_gain_ = 1.0f;
  bool quitting_ = false;
  std::vector<std::unique_ptr<DspPlugin>> dsp_;
  std::vector<DspPlugin*> dsp_started_;  // initialised, to be quit
  std::unique_ptr<AudioEngine> audio_;
  std::unique_ptr<VisHost> vis_;
};
