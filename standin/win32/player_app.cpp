/*
 * Puts the player together and runs its script. The constructor chooses a clock and builds the
 * model on it; start then opens the log, parses the script, creates the window and starts the
 * audio, in that order, giving up with a reason at the first failure. From then on each timer tick
 * updates the model, runs the script steps that are due and refreshes the window. Reports from the
 * model and from the app itself all go through event.
 */
#include "player_app.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "common/lookup_table.h"
#include "player_api/player_messages.h"
#include "real_clock.h"
#include "standin/player_ipc.h"
#include "win32common/module_path.h"

namespace {

// The script steps that are plain player commands.
int player_command_for(ScriptOp op) {
  static constexpr std::pair<ScriptOp, int> kStepCommands[] = {
      {ScriptOp::play, kCmdPlay},         {ScriptOp::pause, kCmdPauseToggle},   {ScriptOp::stop, kCmdStop},
      {ScriptOp::next, kCmdNext},         {ScriptOp::previous, kCmdPrevious},   {ScriptOp::volume_up, kCmdVolumeUp},
      {ScriptOp::volume_down, kCmdVolumeDown}};
  return value_for(kStepCommands, op, 0);
}

}  // namespace

PlayerApp::PlayerApp(const PlayOptions& options) : options_(options) {
  const bool may_sound = options.clock == ClockChoice::device || options.clock == ClockChoice::automatic;
  if (options.clock == ClockChoice::manual) {
    auto manual = std::make_unique<ManualClock>();
    // clock_ owns the object, and this pointer keeps its concrete type for the script's advance
    // step. Moving the unique_ptr does not change the address.
    manual_ = manual.get();
    clock_ = std::move(manual);
  } else if (may_sound && AudioEngine::device_available()) {
    // With sound, the player's time is what the device has played.
    auto device = std::make_unique<DeviceClock>();
    device_clock_ = device.get();
    clock_ = std::move(device);
  } else {
    // Also reached when `device` was asked for and no device opens: device_clock_ stays null,
    // which start_audio turns into an error, while `automatic` plays on silently.
    clock_ = std::make_unique<RealClock>();
  }
  model_ = std::make_unique<PlayerModel>(*clock_, songs_);
  model_->set_version(options.version);
  model_->set_title_style(options.title);
  model_->set_takes_path_bytes(!options.copydata_only);
  model_->set_refuses_play(options.refuse_play);
  model_->set_event_sink([this](const std::string& line) { event(line); });
  program_path_ = module_file_name(nullptr);
}

PlayerApp::~PlayerApp() {
  // The log is closed only after this, since shutting down can still report events.
  shut_down();
  if (log_) std::fclose(log_);
}

void PlayerApp::event(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (log_) {
    std::fprintf(log_, "%s\n", line.c_str());
    std::fflush(log_);
  }
  // The 5 steps over "skip ": "skip a.mp3" is reported as "cannot play a.mp3".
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
  // The window comes before the audio because the DSP modules and the visualization are given its
  // handle.
  if (!create_window(error)) return false;
  if (!start_audio(error)) return false;
  // Songs are added and played only after start_audio has installed the transport listener,
  // through which the engine learns of the first song.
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

void PlayerApp::tick() {
  model_->update();
  // The unsigned difference stays right when GetTickCount wraps: from 0xFFFFFF00 to 0x100 is 512
  // ms. Steps run in script order, so one that is not due yet holds back those after it.
  while (next_step_ < script_.size() && !quitting_ &&
         static_cast<int64_t>(GetTickCount() - started_) >= script_[next_step_].at_ms) {
    // The index moves on before the step runs: a fade handles messages, so a timer tick can enter
    // here again, and it must continue with the next step rather than repeat this one.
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
      // Posted rather than called directly, so the key takes the same path through handle as a
      // typed one and is reported there.
      PostMessageA(hwnd_, WM_KEYDOWN, static_cast<WPARAM>(step.value), 1);
      break;
    case ScriptOp::version:
      model_->set_version(static_cast<int>(step.value));
      event("version " + std::to_string(step.value));
      break;
    case ScriptOp::vis_start:
    case ScriptOp::vis_stop:
      // Toggles only when the state differs from the one asked for: vis_start while running, or
      // vis_stop while stopped, does nothing.
      if (vis_ && vis_->running() == (step.op == ScriptOp::vis_stop)) toggle_vis();
      else if (!vis_) event("no visualization plug-in loaded");
      break;
    case ScriptOp::write_playlist:
      answer_user_request(*model_, 0, kIpcWritePlaylist, program_path_);
      break;
    case ScriptOp::quit:
      // Set at once so that tick runs no later step, while the posted WM_CLOSE waits until
      // messages are next retrieved.
      quitting_ = true;
      PostMessageA(hwnd_, WM_CLOSE, 0, 0);
      break;
  }
  refresh();
}

