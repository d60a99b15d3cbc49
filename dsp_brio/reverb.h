#pragma once
// Mono-fed reverb: six parallel combs, three all-passes in series, a two-tap averaging filter,
// then one more all-pass for the left channel and optionally another for the right.
#include <cstdint>
#include <vector>

#include "parameter_block.h"

struct DelayLine {
  explicit DelayLine(int32_t frames) : buffer(static_cast<size_t>(frames), 0.0f), length(frames) {}
  // Start entry: zeroed, position 0; the coefficient stays.
  void clear();

  std::vector<float> buffer;
  int32_t length;
  int32_t position = 0;
  float coefficient = 0.5f;
};

// Level of the wet signal: RVBAmount x 15 / 4096 - 60 dB, or 0 (reverb off) for 0.
double reverb_gain(int32_t rvb_amount);
// The decay factor a = 0.1 + RVBLength x 1.15 / 16384 that scales the comb feedbacks.
double reverb_decay(int32_t rvb_length);

class Reverb {
 public:
  static constexpr int kCombs = 6;
  static constexpr int kAllPasses = 5;
  static const int32_t kCombLengths[kCombs];
  static const double kCombScales[kCombs];
  static const int32_t kAllPassLengths[kAllPasses];

  Reverb();
  // Start entry: every line emptied, all-pass and averaging coefficients set.
  void start();
  // Every processing call.
  void update(const ParameterBlock& s);
  bool active() const { return gain_ > 0; }
  // Adds the reverb of `mono` (n <= 64 samples) to left and right.
  void process(const float* mono, float* left, float* right, int frames);

  const DelayLine& comb(int i) const { return combs_[i]; }
  const DelayLine& all_pass(int i) const { return all_passes_[i]; }
  double gain() const { return gain_; }

 private:
  void run_combs(const float* mono, float* wet, int frames);

  std::vector<DelayLine> combs_;
  std::vector<DelayLine> all_passes_;
  double average_new_ = 0.5, average_old_ = 0.5;
  float average_memory_ = 0.0f;  // the unfiltered sample before this slice; never reset
  double gain_ = 0;
  bool three_d_ = false;
  bool inverted_ = false;
};
