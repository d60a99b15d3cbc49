#pragma once
// Last stage of the chain: gain, optional dither, rounding to 16 bits and clip counting.
#include <cstdint>

// The output gain for `QGain` (0..16384 -> -36..+12 dB, 12288 = unity).
float output_gain(int32_t q_gain);

// The dither source: a 31-bit state that lives as long as the library and is never reseeded.
class DitherGenerator {
 public:
  static constexpr uint32_t kSeed = 381296920;
  // Advances the state and returns it scaled to 0..1.
  double next() {
    state_ = (12345u - state_ * 1043968403u) & 0x7FFFFFFFu;
    return state_ / 2147483647.0;
  }
  uint32_t state() const { return state_; }

 private:
  uint32_t state_ = kSeed;
};

class OutputStage {
 public:
  // Once per processing call.
  void update(int32_t q_gain, bool dither) {
    gain_ = output_gain(q_gain);
    dither_ = dither;
  }
  // `frames` is at most 64. Writes left/right pairs (stereo) or one sample of left + right per frame (mono) into `out`.
  // Returns the number of samples that had to be clipped.
  int write_stereo(const float* left, const float* right, int16_t* out, int frames);
  int write_mono(const float* left, const float* right, int16_t* out, int frames);

  float gain() const { return gain_; }
  const DitherGenerator& dither() const { return generator_; }

 private:
  void add_dither(float* samples, int count);

  float gain_ = 1.0f;
  bool dither_ = false;
  DitherGenerator generator_;
};
