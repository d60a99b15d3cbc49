#include "pitch_shifter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <numbers>

namespace {

// One stereo frame of the ring into the low half of a vector.
inline __m128 load_frame(const float* frame) {
  return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(frame));
}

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
  heads_ = Heads{};
  heads_.a = heads_.a_prev = static_cast<uint32_t>(values_.step > 0 ? values_.jump : 4094) & kRingMask;
  heads_.hold = values_.hold_reload;
  heads_.column_a = sin_.data();
  heads_.column_b = cos_.data();
}

void PitchShifter::update(const ParameterBlock& s) { values_ = pitch_values(s, sample_rate_, crossfade_frames_); }

// The walk runs on a local copy of its state: the samples are floats like the ring, so writes
// through `left`/`right` would otherwise force every member to be reloaded on every frame.
void PitchShifter::process(float* __restrict left, float* __restrict right, int frames) {
  const int32_t step = values_.step;
  const int32_t reload = values_.hold_reload;
  const uint32_t jump = static_cast<uint32_t>(values_.jump);
  float (*__restrict ring)[2] = ring_;
  Heads w = heads_;

  // Each time the heads skip or repeat a sample, the hold counts down; one that has run out sends
  // the idle head back near the writer.
  auto consult_hold = [&] {
    const int32_t taken = w.hold;
    // Once below zero it must never come back to zero before the next start.
    if (w.hold != INT32_MIN) --w.hold;
    if (taken != 0) return;
    w.fade = crossfade_frames_;
    w.hold = reload;
    const uint32_t landing = (w.write + jump) & kRingMask;
    if (w.toggle) {
      w.toggle = false;
      w.b = landing;
      w.column_a = sin_.data();
      w.column_b = cos_.data();
    } else {
      w.toggle = true;
      w.a = landing;
      w.column_a = cos_.data();
      w.column_b = sin_.data();
    }
  };
  auto advance = [&] {
    w.a_prev = w.a;
    w.a = (w.a + 1) & kRingMask;
    w.b_prev = w.b;
    w.b = (w.b + 1) & kRingMask;
  };

  for (int i = 0; i < frames; ++i) {
    const float f = static_cast<float>(w.frac) * (1.0f / 65536.0f);
    const float g = 1.0f - f;
    // Both heads and both channels at once, lanes (A left, A right, B left, B right); every
    // lane does exactly the float operations of the plain formula.
    const __m128 earlier = _mm_movelh_ps(load_frame(ring[w.a_prev]), load_frame(ring[w.b_prev]));
    const __m128 later = _mm_movelh_ps(load_frame(ring[w.a]), load_frame(ring[w.b]));
    const __m128 heads = _mm_add_ps(_mm_mul_ps(earlier, _mm_set1_ps(g)), _mm_mul_ps(later, _mm_set1_ps(f)));
    const __m128 weighted = _mm_mul_ps(heads, _mm_setr_ps(w.gain_a, w.gain_a, w.gain_b, w.gain_b));
    const __m128 out = _mm_add_ps(weighted, _mm_movehl_ps(weighted, weighted));
    ring[w.write][0] = left[i];
    ring[w.write][1] = right[i];
    w.write = (w.write + 1) & kRingMask;
    left[i] = _mm_cvtss_f32(out);
    right[i] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
    if (w.fade > 0) {
      --w.fade;
      w.gain_a = w.column_a[w.fade];
      w.gain_b = w.column_b[w.fade];
    }
    if (step > 0) {
      advance();
      w.frac += static_cast<uint32_t>(step);
      if (w.frac & 0x10000u) {
        w.frac &= 0xFFFFu;
        advance();
        consult_hold();
      }
    } else {
      w.frac += static_cast<uint32_t>(step);
      if (w.frac <= 0xFFFFu) {
        advance();
      } else {
        w.frac &= 0xFFFFu;
        consult_hold();
      }
    }
  }

  heads_ = w;
}
