#pragma once
// Everything the plug-in does between its entries, free of the system: the settings, the mix
// factor and the convolution engine. The Win32 entry points and the dialog hold one instance.
//
// The dialog thread edits the settings through update() under `settings_mutex_`; the audio
// thread never reads them. What the processing call needs of them reaches it as the mix (two
// atomics) and as the copies inside each prepared engine (see ConvolutionEngine).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "common/settings_store.h"
#include "common/suite_mutex.h"
#include "convolution_engine.h"
#include "reverb_settings.h"

class CathedraPlugin {
 public:
  // Reads the settings, leaves the engine not ready, computes the mix factor; marks loaded.
  void init(SettingsStore& store);
  // The start entry: prepares for the stream (files read here, on the player's thread).
  void start(StreamFormat format);
  // The processing entry.
  void process(int16_t* samples, int frames, int channels, int sample_rate);
  // A spectrum hook: one block of `block_bytes` per channel.
  void filter_spectrum(uint8_t* data, int channels, size_t block_bytes) const;
  // Releases the engine, writes the settings, marks not loaded.
  void quit(SettingsStore& store);

  bool loaded() const { return loaded_.load(); }

  // Dialog side.
  ReverbSettings settings() const;
  // Changes the settings; a changed mix acts at the next engine block, the rest at the next
  // preparation.
  void update(const std::function<void(ReverbSettings&)>& change);
  // The Apply control: prepares for the current settings off the audio thread, then lets the
  // processing call take the result.
  void apply();

  const ConvolutionEngine& engine() const { return engine_; }

 private:
  void publish_mix(int mix);

  mutable suite::Mutex settings_mutex_;
  ReverbSettings settings_;
  StreamFormat stream_{};  // format of the stream last started (guarded by settings_mutex_)
  std::atomic<bool> loaded_{false};
  std::atomic<float> mix_factor_{0.0f};
  std::atomic<bool> with_dry_{false};
  ConvolutionEngine engine_;
};
