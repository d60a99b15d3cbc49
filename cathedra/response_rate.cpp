#include "response_rate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

// Zero crossings of the sinc on each side of the centre (at the lower of the two rates): the
// stop band starts within a few percent above the lower Nyquist frequency.
constexpr double kZeroCrossings = 16;
// The pass band ends this far below the lower Nyquist frequency, so that what lies above is
// attenuated before it could fold back.
constexpr double kCutoff = 0.95;
// Fractional positions tabulated at most; ratios of the usual rates need far fewer (44100 to
// 48000 Hz: 160).
constexpr uint64_t kMaxPhases = 1024;
// Bounds for streams at absurd rates (far below the file's): the kernel spans at most this many
// input frames per zero crossing, and its table at most this many weights (4 MB).
constexpr double kNarrowestBand = 1.0 / 256;
constexpr size_t kMaxTableWeights = size_t{1} << 20;

double blackman(double x) {  // x in [-1, 1]
  return 0.42 + 0.5 * std::cos(std::numbers::pi * x) + 0.08 * std::cos(2 * std::numbers::pi * x);
}

double sinc(double x) { return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

}  // namespace

RateChange rate_change_for(int file_rate, int processing_rate) {
  if (file_rate == processing_rate) return RateChange::none;
  if (file_rate == 22050 && processing_rate == 44100) return RateChange::stretch;
  if (file_rate == 44100 && processing_rate == 22050) return RateChange::thin;
  return RateChange::resample;
}

uint64_t frames_at_processing_rate(uint64_t stored_frames, int file_rate, int processing_rate) {
  switch (rate_change_for(file_rate, processing_rate)) {
    case RateChange::none: return stored_frames;
    case RateChange::stretch: return stored_frames * 2;
    case RateChange::thin: return stored_frames / 2;
    case RateChange::resample: break;
  }
  // Every output frame whose position falls inside the stored frames.
  const uint64_t in = static_cast<uint64_t>(file_rate), out = static_cast<uint64_t>(processing_rate);
  return (stored_frames * out + in - 1) / in;
}

ResponseResampler::ResponseResampler(int file_rate, int processing_rate) {
  const uint64_t g = std::gcd(static_cast<uint64_t>(file_rate), static_cast<uint64_t>(processing_rate));
  step_ = static_cast<uint64_t>(file_rate) / g;
  out_rate_ = static_cast<uint64_t>(processing_rate) / g;
  // The kernel in input frames: its cutoff is at the lower of the two Nyquist frequencies.
  const double band =
      std::max(kNarrowestBand, std::min(1.0, static_cast<double>(processing_rate) / file_rate)) * kCutoff;
  const int half = static_cast<int>(std::ceil(kZeroCrossings / band));
  taps_ = 2 * half;
  phases_ = static_cast<size_t>(
      std::min<uint64_t>(out_rate_, std::min<uint64_t>(kMaxPhases, kMaxTableWeights / static_cast<size_t>(taps_))));
  // The same frequency response at the new rate: each output frame stands for file rate /
  // processing rate stored frames.
  const double level = static_cast<double>(file_rate) / processing_rate;
  table_.assign(phases_ * static_cast<size_t>(taps_), 0.0f);
  std::vector<double> w(static_cast<size_t>(taps_));
  for (size_t ph = 0; ph < phases_; ++ph) {
    const double frac = static_cast<double>(ph) / static_cast<double>(phases_);
    double sum = 0;
    for (int k = 0; k < taps_; ++k) {
      const double u = frac + half - 1 - k;  // distance of tap k from the output position
      w[static_cast<size_t>(k)] = std::abs(u) >= half ? 0.0 : band * sinc(band * u) * blackman(u / half);
      sum += w[static_cast<size_t>(k)];
    }
    // Each phase passes a constant unchanged (times the level), so no phase ripples.
    for (int k = 0; k < taps_; ++k)
      table_[ph * static_cast<size_t>(taps_) + static_cast<size_t>(k)] =
          static_cast<float>(w[static_cast<size_t>(k)] / sum * level);
  }
  ring_ = 1;
  while (ring_ < static_cast<size_t>(taps_) + step_ / out_rate_ + 2) ring_ *= 2;
  for (auto& c : window_) c.assign(ring_, 0.0);
  plan_next();
}

void ResponseResampler::plan_next() {
  const uint64_t whole = produced_ * step_ / out_rate_;
  needed_through_ = whole + static_cast<uint64_t>(taps_ / 2);
}

void ResponseResampler::feed(double left, double right) {
  const size_t at = static_cast<size_t>(fed_) & (ring_ - 1);
  window_[0][at] = left;
  window_[1][at] = right;
  ++fed_;
}

void ResponseResampler::next(double& left, double& right) {
  const uint64_t position = produced_ * step_;
  const int64_t whole = static_cast<int64_t>(position / out_rate_);
  const uint64_t phase = (position % out_rate_) * phases_ / out_rate_;
  const float* weights = &table_[static_cast<size_t>(phase) * static_cast<size_t>(taps_)];
  const int64_t first = whole - taps_ / 2 + 1;  // frames before the first stored one are silence
  const size_t mask = ring_ - 1;
  double l = 0, r = 0;
  for (int k = 0; k < taps_; ++k) {
    const size_t at = static_cast<size_t>(static_cast<uint64_t>(first + k)) & mask;
    l += weights[k] * window_[0][at];
    r += weights[k] * window_[1][at];
  }
  left = l;
  right = r;
  ++produced_;
  plan_next();
}
