#pragma once
// Pitch shift on a two-head delay line: the heads read the ring faster (up) or slower (down)
// than it is written; when the hold countdown runs out, the idle head jumps back near the write
// position and an equal-power crossfade hands over to it.
#include <cstdint>
#include <vector>

#include "parameter_block.h"

struct PitchValues {
  int32_t step = 0;         // read speed minus one, signed 16.16; 0 = no shift
  int32_t window = 0;       // D: frames between write position and a jumped head
  int32_t jump = 0;         // J: where a jumping head lands, relative to the write index
  int32_t hold_reload = 0;  // H: carries between two jumps
};

// The derived values for `s` at `sample_rate`, with a crossfade of `crossfade_frames`.
PitchValues pitch_values(const ParameterBlock& s, int sample_rate, int crossfade_frames);
// N = trunc(rate x 0.012); sized from the rate, so very high rates get a longer table.
int crossfade_frames_for(int sample_rate);

class PitchShifter {
 public:
  static constexpr uint32_t kRingFrames = 4096;
  static constexpr uint32_t kRingMask = kRingFrames - 1;
  // Table for rates up to 768 kHz; a nonsensical rate from the host cannot make it larger.
  static constexpr int kMaxCrossfadeFrames = 9216;

  // The walk's state: where the heads stand and how far a crossfade has gone.
  struct Heads {
    uint32_t write = 0, a = 0, a_prev = 0, b = 0, b_prev = 0;
    uint32_t frac = 0;
    int32_t hold = 0, fade = 0;
    bool toggle = true;
    float gain_a = 1.0f, gain_b = 0.0f;
    const float* column_a = nullptr;  // the column feeding gain A during a crossfade
    const float* column_b = nullptr;
  };

  PitchShifter();
  // Start entry: table for the rate, ring zeroed, heads placed for the current settings.
  void start(int sample_rate, const ParameterBlock& s);
  // Every processing call.
  void update(const ParameterBlock& s);
  bool active() const { return values_.step != 0; }
  void process(float* left, float* right, int frames);

  const PitchValues& values() const { return values_; }
  int crossfade_frames() const { return crossfade_frames_; }
  Heads heads() const { return heads_; }

 private:
  int sample_rate_ = 44100;
  int crossfade_frames_ = 0;
  std::vector<float> cos_, sin_;  // the crossfade table's two columns
  PitchValues values_;
  float ring_[kRingFrames][2];
  Heads heads_;
};
