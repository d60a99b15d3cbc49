#include "pitch_shifter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Settings are not range-checked anywhere; out-of-range values must still give defined numbers.
int32_t saturate(double v) {
  if (!(v > INT32_MIN)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

int crossfade_frames_for(int sample_rate) {
  return std::clamp(saturate(sample_rate * 0.012), 0, PitchShifter::kMaxCrossfadeFrames);
}

PitchValues pitch_values(const ParameterBlock& s, int sample_rate, int crossfade_frames) {
  PitchValues v;
  const double cents = s.PSCents + 100.0 * (s.PSSemitones - 13.0);
  const double d = std::pow(2.0, cents / 1200.0) - 1.0;
  v.step = saturate(d * 65536.0);
  v.window = saturate((1.0 + 59.0 * s.PSSweep / 16384.0) * sample_rate * 0.001);
  v.jump = v.step > 0 ? saturate(4094.0 - v.window) : 4094;
  v.hold_reload = saturate(v.window - 2.0 - static_cast<double>(saturate(crossfade_frames * d)));
  return v;
}

PitchShifter::PitchShifter() { start(44100, ParameterBlock{}); }

void PitchShifter::start(int sample_rate, const ParameterBlock& s) {
  sample_rate_ = sample_rate;
  crossfade_frames_ = crossfade_frames_for(sample_rate);
  cos_.resize(static_cast<size_t>(crossfade_frames_));
  sin_.resize(static_cast<size_t>(crossfade_frames_));
  for (int i = 0; i < crossfade_frames_; ++i) {
    const double theta = i * (std::numbers::pi / 2) / crossfade_frames_;
    cos_[i] = static_cast<float>(std::cos(theta));
    sin_[i] = static_cast<float>(std::sin(theta));
  }
  std::memset(ring_, 0, sizeof ring_);
  update(s);
  write_ = 0;
  b_ = b_prev_ = 0;
  frac_ = 0;
  fade_ = 0;
  a_ = a_prev_ = static_cast<uint32_t>(values_.step > 0 ? values_.jump : 4094) & kRingMask;
  hold_ = values_.hold_reload;
  gain_a_ = 1.0f;
  gain_b_ = 0.0f;
  column_a_ = sin_.data();
  column_b_ = cos_.data();
  toggle_ = true;
}

void PitchShifter::update(const ParameterBlock& s) { values_ = pitch_values(s, sample_rate_, crossfade_frames_); }

PitchShifter::Heads PitchShifter::heads() const {
  return {write_, a_, a_prev_, b_, b_prev_, frac_, hold_, fade_, toggle_, gain_a_, gain_b_};
}

void PitchShifter::consult_hold() {
  const int32_t taken = hold_;
  // Once below zero it must never come back to zero before the next start.
  if (hold_ != INT32_MIN) --hold_;
  if (taken != 0) return;
  fade_ = crossfade_frames_;
  hold_ = values_.hold_reload;
  const uint32_t landing = (write_ + static_cast<uint32_t>(values_.jump)) & kRingMask;
  if (toggle_) {
    toggle_ = false;
    b_ = landing;
    column_a_ = sin_.data();
    column_b_ = cos_.data();
  } else {
    toggle_ = true;
    a_ = landing;
    column_a_ = cos_.data();
    column_b_ = sin_.data();
  }
}

void PitchShifter::process(float* left, float* right, int frames) {
  const int32_t step = values_.step;
  for (int i = 0; i < frames; ++i) {
    const float f = static_cast<float>(frac_) * (1.0f / 65536.0f);
    const float g = 1.0f - f;
    const float a_left = ring_[a_prev_][0] * g + ring_[a_][0] * f;
    const float a_right = ring_[a_prev_][1] * g + ring_[a_][1] * f;
    const float b_left = ring_[b_prev_][0] * g + ring_[b_][0] * f;
    const float b_right = ring_[b_prev_][1] * g + ring_[b_][1] * f;
    ring_[write_][0] = left[i];
    ring_[write_][1] = right[i];
    write_ = (write_ + 1) & kRingMask;
    left[i] = a_left * gain_a_ + b_left * gain_b_;
    right[i] = a_right * gain_a_ + b_right * gain_b_;
    if (fade_ > 0) {
      --fade_;
      gain_a_ = column_a_[fade_];
      gain_b_ = column_b_[fade_];
    }
    if (step > 0) {
      a_prev_ = a_;
      a_ = (a_ + 1) & kRingMask;
      b_prev_ = b_;
      b_ = (b_ + 1) & kRingMask;
      frac_ += static_cast<uint32_t>(step);
      if (frac_ & 0x10000u) {
        frac_ &= 0xFFFFu;
        a_prev_ = a_;
        a_ = (a_ + 1) & kRingMask;
        b_prev_ = b_;
        b_ = (b_ + 1) & kRingMask;
        consult_hold();
      }
    } else {
      frac_ += static_cast<uint32_t>(step);
      if (frac_ <= 0xFFFFu) {
        a_prev_ = a_;
        a_ = (a_ + 1) & kRingMask;
        b_prev_ = b_;
        b_ = (b_ + 1) & kRingMask;
      } else {
        frac_ &= 0xFFFFu;
        consult_hold();
      }
    }
  }
}
