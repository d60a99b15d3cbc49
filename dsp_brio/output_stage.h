#pragma once
// Last stage of the chain: gain, optional dither, rounding to 16 bits and clip counting.
#include <cstdint>

// The output gain for `QGain` (0..16384 -> -36..+12 dB, 12288 = unity).
float output_gain(int32_t q_gain);

// The dither source: a 31-bit state that lives as long as the library and is never reseeded.
class DitherGenerator {
 public:
  static constexpr uint32_t kSeed = 381296920;
  DitherGenerator() = default;
  explicit DitherGenerator(uint32_t state) : state_(state) {}
  // Advances the state and returns it scaled to 0..1.
  double next() {
    next_state();
    return state_ / 2147483647.0;
  }
  void next_state() { state_ = (kIncrement - state_ * kMultiplier) & 0x7FFFFFFFu; }
  // The state four draws after `state`: the recurrence is affine modulo 2^31, so four steps
  // fold into one multiplication and one addition.
  static uint32_t four_ahead(uint32_t state) { return (kFourMultiplier * state + kFourIncrement) & 0x7FFFFFFFu; }
  uint32_t state() const { return state_; }

 private:
  static constexpr uint32_t kMultiplier = 1043968403u, kIncrement = 12345u;
  // s -> a s + c with a = -kMultiplier, c = kIncrement, applied twice and twice again.
  static constexpr uint32_t kTwoMultiplier = (0u - kMultiplier) * (0u - kMultiplier);
  static constexpr uint32_t kTwoIncrement = (0u - kMultiplier) * kIncrement + kIncrement;
  static constexpr uint32_t kFourMultiplier = kTwoMultiplier * kTwoMultiplier;
  static constexpr uint32_t kFourIncrement = kTwoMultiplier * kTwoIncrement + kTwoIncrement;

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
