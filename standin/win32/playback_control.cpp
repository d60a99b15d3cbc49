#include "player_app.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A fade-out runs this long (real time) before the stop.
constexpr DWORD kFadeMs = 1000;
// After the fade, what the device still holds plays out (silent by then) before the stop; a
// device that stops moving is not waited for longer than this.
constexpr DWORD kFadeDrainLimitMs = 2000;

}  // namespace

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
    if (!dispatch_waiting_messages(quit_code)) {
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
