#include "reverb.h"

#include <algorithm>
#include <cmath>

const int32_t Reverb::kCombLengths[kCombs] = {1433, 1601, 1867, 2053, 2251, 2399};
const double Reverb::kCombScales[kCombs] = {0.822, 0.802, 0.773, 0.753, 0.753, 0.753};
const int32_t Reverb::kAllPassLengths[kAllPasses] = {347, 113, 37, 59, 53};

namespace {

constexpr int kMaxSlice = 64;

// The lines are walked in runs that end where the position wraps: inside a run no sample reads
// what the same run wrote, so each run is a plain element-wise loop the compiler can vectorise.
void run_comb(DelayLine& line, const float* __restrict in, float* __restrict out, int frames) {
  const float c = line.coefficient;
  int done = 0;
  while (done < frames) {
    const int n = std::min(frames - done, line.length - line.position);
    float* __restrict buf = line.buffer.data() + line.position;
    const float* __restrict x = in + done;
    float* __restrict y = out + done;
    for (int i = 0; i < n; ++i) {
      const float d = buf[i];
      y[i] += d;
      buf[i] = x[i] + c * d;
    }
    done += n;
    line.position += n;
    if (line.position == line.length) line.position = 0;
  }
}

void run_all_pass(DelayLine& line, float* __restrict y_all, int frames) {
  const float c = line.coefficient;
  int done = 0;
  while (done < frames) {
    const int n = std::min(frames - done, line.length - line.position);
    float* __restrict buf = line.buffer.data() + line.position;
    float* __restrict y = y_all + done;
    for (int i = 0; i < n; ++i) {
      const float d = buf[i];
      const float w = y[i] + c * d;
      buf[i] = w;
      y[i] = d - c * w;
    }
    done += n;
    line.position += n;
    if (line.position == line.length) line.position = 0;
  }
}

void run_six_combs(float* __restrict b0, float* __restrict b1, float* __restrict b2, float* __restrict b3,
                   float* __restrict b4, float* __restrict b5, const float* c, const float* __restrict x,
                   float* __restrict y, int frames) {
  const float c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4], c5 = c[5];
  for (int i = 0; i < frames; ++i) {
    const float d0 = b0[i], d1 = b1[i], d2 = b2[i], d3 = b3[i], d4 = b4[i], d5 = b5[i];
    y[i] = y[i] + d0 + d1 + d2 + d3 + d4 + d5;
    b0[i] = x[i] + c0 * d0;
    b1[i] = x[i] + c1 * d1;
    b2[i] = x[i] + c2 * d2;
    b3[i] = x[i] + c3 * d3;
    b4[i] = x[i] + c4 * d4;
    b5[i] = x[i] + c5 * d5;
  }
}

}  // namespace

void DelayLine::clear() {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  position = 0;
}

double reverb_gain(int32_t rvb_amount) {
  return rvb_amount != 0 ? std::pow(10.0, (rvb_amount * 15.0 / 4096.0 - 60.0) / 20.0) : 0.0;
}

double reverb_decay(int32_t rvb_length) { return 0.1 + rvb_length * 1.15 / 16384.0; }

Reverb::Reverb() {
  for (int32_t len : kCombLengths) combs_.emplace_back(len);
  for (int32_t len : kAllPassLengths) all_passes_.emplace_back(len);
  start();
}

void Reverb::start() {
  for (DelayLine& line : combs_) line.clear();
  for (DelayLine& line : all_passes_) {
    line.clear();
    line.coefficient = 0.7f;
  }
  average_new_ = average_old_ = 0.5;
}

void Reverb::update(const ParameterBlock& s) {
  gain_ = reverb_gain(s.RVBAmount);
  const double a = reverb_decay(s.RVBLength);
  for (int i = 0; i < kCombs; ++i) combs_[i].coefficient = static_cast<float>(kCombScales[i] * a);
  three_d_ = s.RVB3D != 0;
  inverted_ = s.RVBInv != 0;
}

// The six combs add into the wet buffer one after the other. In most slices no comb wraps, and
// then all six run in one loop, adding in the same order, which saves reloading the wet buffer.
void Reverb::run_combs(const float* mono, float* wet, int frames) {
  bool wraps = false;
  for (const DelayLine& c : combs_) wraps |= c.position + frames > c.length;
  if (wraps) {
    for (DelayLine& comb : combs_) run_comb(comb, mono, wet, frames);
    return;
  }
  float* b[kCombs];
  float c[kCombs];
  for (int k = 0; k < kCombs; ++k) {
    b[k] = combs_[k].buffer.data() + combs_[k].position;
    c[k] = combs_[k].coefficient;
  }
  run_six_combs(b[0], b[1], b[2], b[3], b[4], b[5], c, mono, wet, frames);
  for (DelayLine& c : combs_) {
    c.position += frames;
    if (c.position == c.length) c.position = 0;
  }
}

void Reverb::process(const float* mono, float* __restrict left, float* __restrict right, int frames) {
  float wet[kMaxSlice];
  std::fill(wet, wet + frames, 0.0f);
  run_combs(mono, wet, frames);
  for (int i = 0; i < 3; ++i) run_all_pass(all_passes_[i], wet, frames);
  // A decay above 1 lets the tail grow until the output clips; once it overflows to infinity
  // the lines (and the averaging memory, which no start resets) would hold NaN for ever and
  // the output would stay stuck at full scale even after the decay is turned down. So an
  // overflowed network starts again from silence.
  float overflow = 0.0f;
  for (int i = 0; i < frames; ++i) overflow += wet[i] - wet[i];  // 0 unless inf or NaN
  if (overflow != 0.0f) {
    for (DelayLine& line : combs_) line.clear();
    for (DelayLine& line : all_passes_) line.clear();
    average_memory_ = 0.0f;
    std::fill(wet, wet + frames, 0.0f);
  }
  for (int i = 0; i < frames; ++i) {
    const float unfiltered = wet[i];
    wet[i] = static_cast<float>(average_new_ * unfiltered + average_old_ * average_memory_);
    average_memory_ = unfiltered;
  }
  run_all_pass(all_passes_[3], wet, frames);
  for (int i = 0; i < frames; ++i) left[i] = static_cast<float>(left[i] + gain_ * wet[i]);
  if (three_d_) run_all_pass(all_passes_[4], wet, frames);
  const double right_gain = inverted_ ? -gain_ : gain_;
  for (int i = 0; i < frames; ++i) right[i] = static_cast<float>(right[i] + right_gain * wet[i]);
}
