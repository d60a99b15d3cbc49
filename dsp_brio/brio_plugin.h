#pragma once
// Everything the plug-in does between its entries, free of the system: settings, the shared
// block and the effect chain. The Win32 entry points hold one instance.
#include <cstdint>
#include <memory>
#include <mutex>

#include "block_channel.h"
#include "common/settings_store.h"
#include "common/suite_mutex.h"
#include "effect_chain.h"
#include "parameter_block.h"

constexpr const char* kBrioSection = "Brio";

// Shows a message box with caption "Brio" and no owner.
class BrioNotifier {
 public:
  virtual ~BrioNotifier() = default;
  virtual void message(const char* text) = 0;
};

// Defaults into `s` (the two reverb flags keep their values), then each key read with the
// field's present value as its default.
void load_brio_settings(SettingsStore& store, ParameterBlock& s);
// The twelve keys in order, "%d".
void save_brio_settings(SettingsStore& store, const ParameterBlock& s);

class BrioPlugin {
 public:
  explicit BrioPlugin(SharedMemory& memory);

  // Loads the settings and maps channel A; a failed mapping is reported and tolerated. Returns 0.
  int init(SettingsStore& store, BrioNotifier& notify);
  // Remembers the sample rate and re-initialises the effects. Returns 0.
  int start(int sample_rate);
  // The processing entry: refresh from the block, Bypass, then the chain over the block.
  void process(int16_t* samples, int frames, int channels);
  // Saves the settings and releases the block.
  void quit(SettingsStore& store, BrioNotifier& notify);
  // The About dialog's channel buttons: the old block is released and the new one mapped (a
  // failed mapping leaves none). The new block is mapped and the old one closed outside the lock
  // that process() holds; only the exchange of the two happens under it.
  bool switch_channel(int channel);

  const ParameterBlock& settings() const { return settings_; }
  int channel() const { return channel_.channel(); }
  int sample_rate() const { return sample_rate_; }

 private:
  void refresh_from(const ParameterBlock& shared);

  ParameterBlock settings_{};  // working settings; the audio path reads only these
  BlockChannel channel_;
  // Held around the processing call's use of the block and around the exchange of views in a
  // channel switch, so the switch never unmaps a block under a running call.
  suite::Mutex block_mutex_;
  int sample_rate_ = 44100;
  EffectChain chain_;
};
