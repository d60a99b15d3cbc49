#pragma once
// The audio path: slices of at most kSliceFrames frames through speed changer, stereo enhancer,
// pitch shifter, reverb and output stage.
#include <cstdint>

#include "output_stage.h"
#include "parameter_block.h"
#include "pitch_shifter.h"
#include "reverb.h"
#include "speed_fifo.h"

constexpr int kSliceFrames = 64;

class EffectChain {
 public:
  EffectChain() = default;
  EffectChain(const EffectChain&) = delete;
  EffectChain& operator=(const EffectChain&) = delete;

  // Start entry: re-initialises every effect for `sample_rate`; the pitch heads are placed for
  // the settings in force.
  void start(int sample_rate, const ParameterBlock& settings);
  // Once per processing call, after the refresh: derived values from the working settings.
  // A speed other than 1.0 switches the speed changer in until the next start.
  void update(const ParameterBlock& settings);
  // One slice of `frames` (1..kSliceFrames) frames, in place; mono slices hold one sample per
  // frame. Returns the number of clipped output samples.
  int process_slice(int16_t* samples, int frames, bool mono);

  bool speed_active() const { return speed_active_; }
  const SpeedFifo& fifo() const { return fifo_; }
  SpeedFifo& fifo() { return fifo_; }
  const PitchShifter& pitch() const { return pitch_; }
  const Reverb& reverb() const { return reverb_; }
  const OutputStage& output() const { return output_; }

 private:
  // Static slice buffers: the audio path allocates nothing.
  int16_t expanded_[kSliceFrames][2];
  float left_[kSliceFrames], right_[kSliceFrames];
  float mono_sum_[kSliceFrames];

  double stereo_k_ = 0;
  uint32_t speed_ = SpeedFifo::kUnity;
  bool speed_active_ = false;
  SpeedFifo fifo_;
  PitchShifter pitch_;
  Reverb reverb_;
  OutputStage output_;
};
