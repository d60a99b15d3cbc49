#include "brio_plugin.h"

#include <algorithm>

void load_brio_settings(SettingsStore& store, ParameterBlock& s) {
  load_setting_table(store, kBrioSection, kParameterKeys, s, SettingText::profile_int);
}

void save_brio_settings(SettingsStore& store, const ParameterBlock& s) { save_setting_table(store, kBrioSection, kParameterKeys, s); }

BrioPlugin::BrioPlugin(SharedMemory& memory) : channel_(memory) {}

int BrioPlugin::init(SettingsStore& store, BrioNotifier& notify) {
  load_brio_settings(store, settings_);
  bool mapped;
  {
    std::lock_guard<suite::Mutex> lock(block_mutex_);
    mapped = channel_.map(0, settings_);
  }
  if (!mapped) notify.message("InitSharedMem failed");
  return 0;
}

int BrioPlugin::start(int sample_rate) {
  sample_rate_ = sample_rate;
  chain_.start(sample_rate, settings_);
  return 0;
}

void BrioPlugin::refresh_from(const ParameterBlock& shared) {
  for (const ParameterKey& k : kParameterKeys) {
    const int32_t v = load_field(shared.*k.member);
    if (v != settings_.*k.member) settings_.*k.member = v;
  }
}

void BrioPlugin::process(int16_t* samples, int frames, int channels) {
  std::lock_guard<suite::Mutex> lock(block_mutex_);
  ParameterBlock* shared = channel_.block();
  if (shared) refresh_from(*shared);
  if (settings_.Bypass != 0) return;
  chain_.update(settings_);
  if ((channels != 1 && channels != 2) || frames <= 0 || !samples) return;
  for (int done = 0; done < frames; done += kSliceFrames) {
    const int n = std::min(kSliceFrames, frames - done);
    const int clips = chain_.process_slice(samples + static_cast<size_t>(done) * channels, n, channels == 1);
    if (shared && clips) {
      // The counter wraps at 32 bits when nobody resets it.
      const uint32_t sum = static_cast<uint32_t>(load_field(shared->ClipCount)) + static_cast<uint32_t>(clips);
      store_field(shared->ClipCount, static_cast<int32_t>(sum));
    }
  }
}

void BrioPlugin::quit(SettingsStore& store, BrioNotifier& notify) {
  save_brio_settings(store, settings_);
  bool released;
  {
    std::lock_guard<suite::Mutex> lock(block_mutex_);
    released = channel_.release();
  }
  if (!released) notify.message("ResetSharedMem failed");
}

bool BrioPlugin::switch_channel(int channel) {
  // Only this (dialog) thread, init and quit change the channel; the processing call only reads
  // the held block, so the lock is taken just to copy the settings and to swap the view.
  ParameterBlock initial;
  {
    std::lock_guard<suite::Mutex> lock(block_mutex_);
    if (channel_.channel() == channel && channel_.block()) return true;
    initial = settings_;
  }
  const SharedMemory::View fresh = channel_.open_view(channel, initial);
  SharedMemory::View old;
  {
    std::lock_guard<suite::Mutex> lock(block_mutex_);
    old = channel_.exchange(fresh, channel);
  }
  channel_.close_view(old);
  return fresh.data != nullptr;
}
