#pragma once
// The audio path: slices of at most kSliceFrames frames through the effects.
#include <cstdint>

#include "parameter_block.h"

constexpr int kSliceFrames = 64;

class EffectChain {
 public:
  // Start entry: re-initialises every effect for `sample_rate`.
  void start(int sample_rate);
  // Once per processing call, after the refresh: derived values from the working settings.
  void update(const ParameterBlock& settings);
  // One slice of `frames` (1..kSliceFrames) frames, in place; mono slices hold one sample per
  // frame. Returns the number of clipped output samples.
  int process_slice(int16_t* samples, int frames, bool mono);

 private:
  int sample_rate_ = 44100;
};
