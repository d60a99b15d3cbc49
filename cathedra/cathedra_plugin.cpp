/*
 * Moves settings from the store and the dialog to the convolution engine. start() and apply() copy
 * them under the lock and hand the copy to an engine request, while the mix travels separately
 * through atomics that process() reads on every call without locking.
 */
#include "cathedra_plugin.h"

void CathedraPlugin::publish_mix(int mix) {
  mix_factor_.store(mix_factor_of(mix));
  with_dry_.store(mix != 0);
}

void CathedraPlugin::init(SettingsStore& store) {
  ReverbSettings loaded = load_reverb_settings(store);
  // Also forgets the last submitted key, so the next start() prepares afresh even with equal
  // settings.
  engine_.release();
  {
    std::lock_guard<suite::Mutex> lock(settings_mutex_);
    settings_ = loaded;
  }
  publish_mix(loaded.mix);
  loaded_.store(true);
}

void CathedraPlugin::start(StreamFormat format) {
  ReverbSettings snapshot;
  {
    std::lock_guard<suite::Mutex> lock(settings_mutex_);
    stream_ = format;
    snapshot = settings_;
  }
  // Called after the lock is dropped, because a rebuild reads files and transforms the response.
  engine_.request(ConvolutionEngine::Request::start, snapshot, format);
}

void CathedraPlugin::process(int16_t* samples, int frames, int channels, int sample_rate) {
  engine_.process(samples, frames, channels, sample_rate, mix_factor_.load(), with_dry_.load());
}

void CathedraPlugin::filter_spectrum(uint8_t* data, int channels, size_t block_bytes) const {
  engine_.filter_spectrum(data, channels, block_bytes);
}

void CathedraPlugin::quit(SettingsStore& store) {
  engine_.release();
  save_reverb_settings(store, settings());
  loaded_.store(false);
}

ReverbSettings CathedraPlugin::settings() const {
  std::lock_guard<suite::Mutex> lock(settings_mutex_);
  return settings_;
}

void CathedraPlugin::update(const std::function<void(ReverbSettings&)>& change) {
  int mix;
  {
    std::lock_guard<suite::Mutex> lock(settings_mutex_);
    change(settings_);
    mix = settings_.mix;
  }
  // The preparation key zeroes the mix, so a mix edit alone causes no rebuild and reaches the
  // audio through here.
  publish_mix(mix);
}

void CathedraPlugin::apply() {
  ReverbSettings snapshot;
  StreamFormat format;
  {
    std::lock_guard<suite::Mutex> lock(settings_mutex_);
    snapshot = settings_;
    format = stream_;
  }
  engine_.request(ConvolutionEngine::Request::apply, snapshot, format);
}
