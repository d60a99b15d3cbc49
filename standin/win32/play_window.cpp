#include "play_window.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "audio_engine.h"
#include "common/lookup_table.h"
#include "dsp_host.h"
#include "player_api/player_messages.h"
#include "real_clock.h"
#include "song_files.h"
#include "standin/play_script.h"
#include "standin/player_ipc.h"
#include "vis_host.h"
#include "win32common/module_path.h"

namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 20;
// A fade-out runs this long (real time) before the stop.
constexpr DWORD kFadeMs = 1000;
// After the fade, what the device still holds plays out (silent by then) before the stop; a
// device that stops moving is not waited for longer than this.
constexpr DWORD kFadeDrainLimitMs = 2000;
// How long closing waits for the playback and visualization threads: a plug-in that has not
// returned by then is reported and left behind, and the player closes anyway.
constexpr DWORD kThreadEndLimitMs = 5000;

enum ControlId : int { kTitleText = 100, kTimeText = 101, kStatusText = 102, kVisButton = 110, kConfigButton = 111 };

struct Button {
  int id;
  const char* text;
};
constexpr Button kButtons[] = {{kCmdPrevious, "|<"}, {kCmdPlay, "Play"}, {kCmdPauseToggle, "Pause"},
                               {kCmdStop, "Stop"},   {kCmdNext, ">|"},       {kVisButton, "Vis"},
                               {kConfigButton, "Config"}};

// The script steps that are plain player commands.
int player_command_for(ScriptOp op) {
  static constexpr std::pair<ScriptOp, int> kStepCommands[] = {
      {ScriptOp::play, kCmdPlay},         {ScriptOp::pause, kCmdPauseToggle},   {ScriptOp::stop, kCmdStop},
      {ScriptOp::next, kCmdNext},         {ScriptOp::previous, kCmdPrevious},   {ScriptOp::volume_up, kCmdVolumeUp},
      {ScriptOp::volume_down, kCmdVolumeDown}};
  return value_for(kStepCommands, op, 0);
}

// `word` as one of the named `choices` into `out`; false (and `out` unchanged) for any other word.
template <class T>
bool choose(const std::string& word, std::initializer_list<std::pair<const char*, std::type_identity_t<T>>> choices,
            T& out) {
  for (const auto& [name, value] : choices) {
    if (word != name) continue;
    out = value;
    return true;
  }
  return false;
}

// Keys go to the window with the focus, a button once it was clicked; the player's keys work
// whichever of its controls has it.
void route_keys_to_player(MSG& msg, HWND player) {
  if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && player && msg.hwnd != player && IsChild(player, msg.hwnd))
    msg.hwnd = player;
}

// The waiting messages of this thread, keys routed as in the main loop; false on WM_QUIT (then
// in `quit_code`).
bool dispatch_player_messages(HWND player, int& quit_code) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit_code = static_cast<int>(msg.wParam);
      return false;
    }
    route_keys_to_player(msg, player);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

std::string format_time(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t s = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

class PlayerApp {
 public:
  explicit PlayerApp(const PlayOptions& options) : options_(options) {
    const bool may_sound = options.clock == ClockChoice::device || options.clock == ClockChoice::automatic;
    if (options.clock == ClockChoice::manual) {
      auto manual = std::make_unique<ManualClock>();
      manual_ = manual.get();
      clock_ = std::move(manual);
    } else if (may_sound && AudioEngine::device_available()) {
      // With sound, the player's time is what the device has played.
      auto device = std::make_unique<DeviceClock>();
      device_clock_ = device.get();
      clock_ = std::move(device);
    } else {
      clock_ = std::make_unique<RealClock>();
    }
    model_ = std::make_unique<PlayerModel>(*clock_, songs_);
    model_->set_version(options.version);
    model_->set_title_style(options.title);
    model_->set_event_sink([this](const std::string& line) { event(line); });
    program_path_ = module_file_name(nullptr);
  }
  ~PlayerApp() {
    shut_down();
    if (log_) std::fclose(log_);
  }

  bool start(std::string& error);
  int loop();
  LRESULT handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

 private:
  void event(const std::string& line);
  void create_controls(HWND hwnd);
  void refresh();
  void tick();
  void run_step(const ScriptStep& step);
  void fade_out();
  bool fade_step();
  void end_fade();
  bool start_audio(std::string& error);
  void apply_gain();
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

PlayerApp* g_app = nullptr;

LRESULT CALLBACK play_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (g_app) return g_app->handle(hwnd, msg, wparam, lparam);
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void PlayerApp::event(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (log_) {
    std::fprintf(log_, "%s\n", line.c_str());
    std::fflush(log_);
  }
  if (line.rfind("skip ", 0) == 0) std::fprintf(stderr, "standin: cannot play %s\n", line.c_str() + 5);
  if (status_text_ && (line.rfind("skip ", 0) == 0 || line.rfind("cannot", 0) == 0 || line == "end of playlist"))
    SetWindowTextA(status_text_, line.c_str());
}

bool PlayerApp::start(std::string& error) {
  if (!options_.log.empty()) {
    log_ = std::fopen(options_.log.c_str(), "ab");
    if (!log_) {
      error = "cannot open the log file " + options_.log;
      return false;
    }
  }
  if (!options_.script.empty()) {
    std::FILE* f = std::fopen(options_.script.c_str(), "rb");
    if (!f) {
      error = "cannot open the script " + options_.script;
      return false;
    }
    std::string why;
    const bool ok = parse_play_script(f, script_, why);
    std::fclose(f);
    if (!ok) {
      error = options_.script + ": " + why;
      return false;
    }
  }
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = play_window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = kPlayerWindowClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  if (!RegisterClassA(&wc)) {
    error = "cannot register the player window class";
    return false;
  }
  RECT r{0, 0, 404, 112};
  AdjustWindowRect(&r, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
  hwnd_ = CreateWindowExA(0, kPlayerWindowClass, "Winamp [Stopped]",
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                          r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (!hwnd_) {
    error = "cannot create the player window (is there a display?)";
    return false;
  }
  create_controls(hwnd_);
  if (!start_audio(error)) return false;
  for (const std::string& f : options_.files) model_->add_path(f);
  if (!options_.files.empty()) model_->play();
  refresh();
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  started_ = GetTickCount();
  SetTimer(hwnd_, kTickTimer, kTickMs, nullptr);
  event("ready version " + std::to_string(model_->version()));
  if (vis_ && !vis_->start(error)) return false;
  return true;
}

// DSP modules initialised here (window thread) and run by the playback thread; the audio path
// with the system's wave output or silent; the visualization module loaded for its thread.
bool PlayerApp::start_audio(std::string& error) {
  for (const DspChoice& choice : options_.dsp) {
    auto p = std::make_unique<DspPlugin>();
    if (!p->load(choice.path, error, choice.module)) return false;
    if (!p->init(hwnd_)) {
      error = choice.path + ": initialisation failed";
      return false;
    }
    dsp_started_.push_back(p.get());
    dsp_.push_back(std::move(p));
  }
  std::vector<DspPlugin*> chain;
  for (auto& p : dsp_) chain.push_back(p.get());
  audio_ = std::make_unique<AudioEngine>(*clock_, device_clock_, chain);
  if (!device_clock_ && options_.clock == ClockChoice::device) {
    error = "no wave output device";
    return false;
  }
  event(device_clock_ ? "sound through the wave output" : "no sound: the clock runs silently");
  model_->set_transport_listener([this](const TransportSnapshot& t) { audio_->publish(t, songs_.current()); });
  if (!audio_->start(error)) return false;
  apply_gain();
  if (!options_.vis.empty()) {
    vis_ = std::make_unique<VisHost>(*audio_, hwnd_, [this](const std::string& line) { event(line); });
    if (!vis_->load(options_.vis, options_.vis_module, error)) return false;
  }
  return true;
}

void PlayerApp::apply_gain() {
  if (audio_) audio_->set_gain(fade_gain_ * static_cast<float>(model_->volume()) / kMaxVolume);
}

void PlayerApp::toggle_vis() {
  if (!vis_) {
    event("no visualization plug-in loaded");
    return;
  }
  if (vis_->running()) {
    if (!vis_->stop(kThreadEndLimitMs)) event("the visualization plug-in did not stop in time: left running");
  } else {
    std::string error;
    if (!vis_->start(error)) event(error);
  }
}

void PlayerApp::configure_plugins() {
  if (vis_) vis_->config();
  for (DspPlugin* p : dsp_started_) p->config();
}

// Visualization first (its quit may still talk to the player window), then the playback thread,
// then the DSP modules' quit on this thread. A thread that does not end in time is left with what
// it uses (the process ends it): its plug-ins are neither quit nor unloaded.
void PlayerApp::shut_down() {
  if (vis_ && !vis_->stop(kThreadEndLimitMs)) {
    event("the visualization plug-in did not stop in time: left running");
    (void)vis_.release();
  }
  vis_.reset();
  if (audio_ && !audio_->stop(kThreadEndLimitMs)) {
    event("the playback thread did not end in time (a DSP plug-in does not return): left running");
    (void)audio_.release();
    for (auto& p : dsp_) p->keep_loaded();
    (void)new std::vector<std::unique_ptr<DspPlugin>>(std::move(dsp_));  // still in use by that thread
    dsp_started_.clear();
    return;
  }
  for (DspPlugin* p : dsp_started_) p->quit();
  dsp_started_.clear();
  audio_.reset();
  dsp_.clear();
}

void PlayerApp::create_controls(HWND hwnd) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  auto make = [&](const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  title_text_ = make("STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 8, 8, 388, 16, kTitleText);
  time_text_ = make("STATIC", "", SS_LEFTNOWORDWRAP, 8, 28, 388, 16, kTimeText);
  int x = 8;
  for (const Button& b : kButtons) {
    make("BUTTON", b.text, BS_PUSHBUTTON, x, 52, 52, 24, b.id);
    x += 56;
  }
  status_text_ = make("STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 8, 88, 388, 16, kStatusText);
}

void PlayerApp::refresh() {
  if (!hwnd_) return;
  const std::string title = model_->title();
  if (title != shown_title_) {
    shown_title_ = title;
    SetWindowTextA(hwnd_, title.c_str());
    SetWindowTextA(title_text_, title.c_str());
  }
  const PlayState state = model_->state();
  std::string time;
  if (state == PlayState::stopped) {
    time = "stopped";
  } else {
    time = format_time(model_->position_ms()) + " / " + format_time(model_->length_s() * 1000LL) +
           (state == PlayState::paused ? "  paused" : "  playing");
  }
  time += "   volume " + std::to_string(model_->volume() * 100 / kMaxVolume) + "%";
  apply_gain();
  if (time != shown_time_) {
    shown_time_ = time;
    SetWindowTextA(time_text_, time.c_str());
  }
}

void PlayerApp::tick() {
  model_->update();
  while (next_step_ < script_.size() && !quitting_ &&
         static_cast<int64_t>(GetTickCount() - started_) >= script_[next_step_].at_ms) {
    const ScriptStep step = script_[next_step_++];
    run_step(step);
  }
  refresh();
}

void PlayerApp::run_step(const ScriptStep& step) {
  switch (step.op) {
    case ScriptOp::add:
      model_->add_path(step.text);
      break;
    case ScriptOp::clear:
      model_->clear_playlist();
      break;
    case ScriptOp::play:
    case ScriptOp::pause:
    case ScriptOp::stop:
    case ScriptOp::next:
    case ScriptOp::previous:
    case ScriptOp::volume_up:
    case ScriptOp::volume_down:
      run_player_command(*model_, player_command_for(step.op));
      break;
    case ScriptOp::fade:
      fade_out();
      break;
    case ScriptOp::jump:
      model_->jump_to(step.value);
      break;
    case ScriptOp::advance:
      if (manual_)
        manual_->advance(step.value);
      else
        event("advance ignored: the clock is not manual");
      break;
    case ScriptOp::key:
      PostMessageA(hwnd_, WM_KEYDOWN, static_cast<WPARAM>(step.value), 1);
      break;
    case ScriptOp::version:
      model_->set_version(static_cast<int>(step.value));
      event("version " + std::to_string(step.value));
      break;
    case ScriptOp::vis_start:
    case ScriptOp::vis_stop:
      if (vis_ && vis_->running() == (step.op == ScriptOp::vis_stop)) toggle_vis();
      else if (!vis_) event("no visualization plug-in loaded");
      break;
    case ScriptOp::write_playlist:
      answer_user_request(*model_, 0, kIpcWritePlaylist, program_path_);
      break;
    case ScriptOp::quit:
      quitting_ = true;
      PostMessageA(hwnd_, WM_CLOSE, 0, 0);
      break;
  }
  refresh();
}

// Lowers the output over kFadeMs and then stops, once the device has played the fade out.
// Messages keep flowing meanwhile (the window thread never stops retrieving them); a sender of
// the fade command gets its answer after the stop, so "fade and wait" returns with the player
// stopped, and so does a second fade request made during the fade: it waits for the same fade.
// A song started by a request during the fade (play, next, previous) ends the fade: that song
// plays on at full volume.
void PlayerApp::fade_out() {
  if (!fading_) {
    const TransportSnapshot t = model_->transport();
    if (t.state == PlayState::stopped) {
      model_->fade_out_and_stop();
      return;
    }
    fading_ = true;
    fade_request_ = t.request_serial;
    fade_start_ = GetTickCount();
    fade_drained_at_ms_ = -1;
    event("fade out");
  }
  while (fading_ && fade_step()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    int quit_code = 0;
    if (!dispatch_player_messages(hwnd_, quit_code)) {
      quitting_ = true;
      PostQuitMessage(quit_code);
    }
  }
}

// One step of the fade; false once it has ended.
bool PlayerApp::fade_step() {
  const TransportSnapshot t = model_->transport();
  if (quitting_ || t.state == PlayState::stopped || t.request_serial != fade_request_) {
    if (t.state != PlayState::stopped && t.request_serial != fade_request_) event("fade given up: another song plays");
    end_fade();
    return false;
  }
  const DWORD elapsed = GetTickCount() - fade_start_;
  fade_gain_ = elapsed >= kFadeMs ? 0.0f : 1.0f - static_cast<float>(elapsed) / kFadeMs;
  apply_gain();
  if (elapsed < kFadeMs) return true;
  // The device, and the sound server behind it, still hold what was handed to them before the
  // gain reached 0.
  if (fade_drained_at_ms_ < 0) {
    const int64_t queued = audio_->queued_position_ms();
    fade_drained_at_ms_ = queued < 0 ? -1 : queued + kSoundServerHoldMs;
  }
  if (fade_drained_at_ms_ >= 0 && model_->position_ms() < fade_drained_at_ms_ && elapsed < kFadeMs + kFadeDrainLimitMs)
    return true;
  model_->fade_out_and_stop();
  end_fade();
  return false;
}

void PlayerApp::end_fade() {
  fading_ = false;
  fade_gain_ = 1.0f;
  refresh();  // (applies the gain)
}

LRESULT PlayerApp::handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_USER: {
      const LRESULT answer =
          answer_user_request(*model_, static_cast<intptr_t>(static_cast<LONG_PTR>(wparam)), lparam, program_path_);
      refresh();
      return answer;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == kCmdFadeOutStop) {
        fade_out();
        return 0;
      }
      if (id == kVisButton) {
        toggle_vis();
        return 0;
      }
      if (id == kConfigButton) {
        configure_plugins();
        return 0;
      }
      if (run_player_command(*model_, id)) refresh();
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      char line[64];
      std::snprintf(line, sizeof line, "key %s 0x%02X", msg == WM_KEYDOWN ? "down" : "up",
                    static_cast<unsigned>(wparam & 0xFFFF));
      event(line);
      if (msg == WM_KEYDOWN) {
        run_player_key(*model_, static_cast<int>(wparam));
        refresh();
      }
      return 0;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      refresh();  // the title of this moment: a song may have ended since the last tick
      break;
    case WM_TIMER:
      if (wparam == kTickTimer) tick();
      return 0;
    case kVisEndedMessage:
      if (vis_) vis_->on_thread_ended(wparam, kThreadEndLimitMs);
      return 0;
    case WM_CLOSE:
      quitting_ = true;
      if (vis_ && !vis_->stop(kThreadEndLimitMs)) {
        // Destroying this window would wait for the stuck thread's windows it owns: the process
        // ends with them instead (closing reports the plug-in).
        event("closing without the visualization plug-in");
        PostQuitMessage(0);
        return 0;
      }
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      hwnd_ = nullptr;
      title_text_ = time_text_ = status_text_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

int PlayerApp::loop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    route_keys_to_player(msg, hwnd_);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  event("closed");
  return 0;
}

bool parse_int(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  if (!*text || *end || v < 0 || v > 0x7fffffffL) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int parse_play_options(int argc, char** argv, int first, PlayOptions& o) {
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--dsp" && has_value) {
      o.dsp.push_back({argv[++i], 0});
    } else if (a == "--dsp-module" && has_value) {
      if (o.dsp.empty() || !parse_int(argv[++i], o.dsp.back().module)) {
        std::fprintf(stderr, "standin: --dsp-module wants a module number after a --dsp\n");
        return 2;
      }
    } else if (a == "--vis" && has_value) {
      o.vis = argv[++i];
    } else if (a == "--vis-module" && has_value) {
      if (!parse_int(argv[++i], o.vis_module)) {
        std::fprintf(stderr, "standin: --vis-module wants a module number\n");
        return 2;
      }
    } else if (a == "--version" && has_value) {
      if (!parse_int(argv[++i], o.version)) {
        std::fprintf(stderr, "standin: --version wants a number (decimal or 0x...)\n");
        return 2;
      }
    } else if (a == "--clock" && has_value) {
      if (!choose(argv[++i],
                  {{"auto", ClockChoice::automatic}, {"device", ClockChoice::device},
                   {"silent", ClockChoice::silent}, {"manual", ClockChoice::manual}},
                  o.clock)) {
        std::fprintf(stderr, "standin: --clock wants auto, device, silent or manual\n");
        return 2;
      }
    } else if (a == "--title" && has_value) {
      if (!choose(argv[++i], {{"name", TitleStyle::file_name}, {"path", TitleStyle::full_path}}, o.title)) {
        std::fprintf(stderr, "standin: --title wants name or path\n");
        return 2;
      }
    } else if (a == "--script" && has_value) {
      o.script = argv[++i];
    } else if (a == "--log" && has_value) {
      o.log = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      const bool takes_value = a == "--dsp" || a == "--dsp-module" || a == "--vis" || a == "--vis-module" ||
                               a == "--version" || a == "--clock" || a == "--title" || a == "--script" || a == "--log";
      std::fprintf(stderr, "standin: %s %s\n", takes_value ? "missing value after" : "unknown option", a.c_str());
      return 2;
    } else {
      o.files.push_back(a);
    }
  }
  return 0;
}

int run_play(const PlayOptions& options) {
  PlayerApp app(options);
  g_app = &app;
  std::string error;
  if (!app.start(error)) {
    std::fprintf(stderr, "standin: %s\n", error.c_str());
    g_app = nullptr;
    return 1;
  }
  const int rc = app.loop();
  g_app = nullptr;  // the plug-ins end (in the destructor) with no window left to talk to
  return rc;
}
