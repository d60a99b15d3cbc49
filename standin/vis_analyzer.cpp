/*
 * Keeps recent audio in a ring addressed by stream frame number and turns one window of it into
 * spectrum and waveform bytes. AudioHistory::read() delivers the floats, oldest first, that
 * VisAnalyzer::analyze() takes. The constructor's tables stay fixed, but analyze() overwrites
 * member work buffers without a lock, so one analyzer must not serve two threads at once.
 */
#include "vis_analyzer.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

uint8_t spectrum_level(float amplitude) {
  const float v = amplitude * kSpectrumGain * 255.0f;
  // Written as a negation so that NaN also gives 0. Both range checks must precede the cast, which
  // is undefined for values a byte cannot hold. An amplitude of 0.125 gives 127.5, rounded to 128.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

VisAnalyzer::VisAnalyzer()
    : window_(kVisFftSize), twiddle_(kVisFftSize / 2), bit_reverse_(kVisFftSize), band_lo_(kVisBins),
      band_hi_(kVisBins), z_(kVisFftSize), mag_left_(kVisFftSize / 2 + 1), mag_right_(kVisFftSize / 2 + 1) {
  for (int i = 0; i < kVisFftSize; ++i) window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * i / kVisFftSize));
  for (int i = 0; i < kVisFftSize / 2; ++i)
    twiddle_[i] = std::polar(1.0f, static_cast<float>(-2 * kPi * i / kVisFftSize));
  int bits = 0;
  while ((1 << bits) < kVisFftSize) ++bits;
  // Mirrors the 11 index bits of a 2048-point transform: 1 maps to 1024, and 3 to 1536. The size
  // must be a power of two.
  for (int i = 0; i < kVisFftSize; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    bit_reverse_[i] = r;
  }
  // Band b is centred on FFT bin b * half / 575 and reaches half a band to each side.
  const double half = kVisFftSize / 2;
  const double step = half / (kVisBins - 1);
  for (int b = 0; b < kVisBins; ++b) {
    const double centre = b * step;
    // The step is 1024 / 575, about 1.78 bins, so every band holds at least one: band 1 spans 0.89
    // to 2.67 and takes bins 1 and 2.
    int lo = static_cast<int>(std::ceil(centre - step / 2));
    int hi = static_cast<int>(std::floor(centre + step / 2));
    lo = std::clamp(lo, 0, kVisFftSize / 2);
    hi = std::clamp(hi, lo, kVisFftSize / 2);
    band_lo_[b] = lo;
    band_hi_[b] = hi;
  }
}

void VisAnalyzer::analyze(const float* left, const float* right, uint8_t spectrum[2][kVisBins],
                          uint8_t waveform[2][kVisBins]) {
  const int n = kVisFftSize;
  for (int i = 0; i < n; ++i) z_[bit_reverse_[i]] = {left[i] * window_[i], right[i] * window_[i]};
  for (int len = 2; len <= n; len <<= 1) {
    const int stride = n / len;
    for (int start = 0; start < n; start += len) {
      for (int k = 0; k < len / 2; ++k) {
        const std::complex<float> t = twiddle_[k * stride] * z_[start + k + len / 2];
        // The difference goes first because it needs the old z_[start + k], which the next line
        // overwrites.
        z_[start + k + len / 2] = z_[start + k] - t;
        z_[start + k] += t;
      }
    }
  }
  // Separate the two real spectra: L[k] = (Z[k] + conj Z[n-k]) / 2, R[k] = (Z[k] - conj Z[n-k]) / 2i.
  for (int k = 0; k <= n / 2; ++k) {
    const std::complex<float> a = z_[k];
    // The modulo pairs bin 0 with itself; n - 0 would index past the end.
    const std::complex<float> b = std::conj(z_[(n - k) % n]);
    mag_left_[k] = std::abs(a + b) * 0.5f;
    // Dividing by 2i rather than 2 only turns the phase, so halving is enough for the magnitude.
    mag_right_[k] = std::abs(a - b) * 0.5f;
  }
  // A Hann-windowed sine of amplitude A shows a peak of A * n / 4.
  const float full_scale = 32768.0f * n / 4;
  for (int b = 0; b < kVisBins; ++b) {
    float l = 0, r = 0;
    for (int k = band_lo_[b]; k <= band_hi_[b]; ++k) {
      l = std::max(l, mag_left_[k]);
      r = std::max(r, mag_right_[k]);
    }
    spectrum[0][b] = spectrum_level(l / full_scale);
    spectrum[1][b] = spectrum_level(r / full_scale);
  }
  for (int i = 0; i < kVisBins; ++i) {
    const int at = n - kVisBins + i;
    // The shift keeps the sign: -12800 becomes -50, stored as byte 206.
    waveform[0][i] = static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(left[at]) >> 8));
    waveform[1][i] = static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(right[at]) >> 8));
  }
}

AudioHistory::AudioHistory(int capacity_frames) : left_(capacity_frames), right_(capacity_frames) {}

void AudioHistory::reset(int64_t start_frame) {
  std::lock_guard<suite::Mutex> hold(lock_);
  // Old samples stay in the buffers but fall outside the empty range, so read() gives 0 for them.
  start_ = end_ = start_frame;
}

void AudioHistory::write(const int16_t* samples, int frames, int channels) {
  if (frames <= 0 || channels <= 0) return;
  std::lock_guard<suite::Mutex> hold(lock_);
  const int64_t cap = static_cast<int64_t>(left_.size());
  for (int i = 0; i < frames; ++i) {
    const size_t at = static_cast<size_t>((end_ + i) % cap);
    left_[at] = samples[i * channels];
    right_[at] = samples[i * channels + (channels > 1 ? 1 : 0)];
  }
  end_ += frames;
  // With a capacity of 4, two frames written after [0, 4) take slots 0 and 1 and leave [2, 6)
  // held.
  if (end_ - start_ > cap) start_ = end_ - cap;
}

void AudioHistory::read(int64_t end_frame, int count, float* left, float* right) const {
  std::lock_guard<suite::Mutex> hold(lock_);
  const int64_t cap = static_cast<int64_t>(left_.size());
  for (int i = 0; i < count; ++i) {
    const int64_t frame = end_frame - count + i;
    // This check also keeps negative frame numbers, possible near the stream's start, away from
    // the modulo.
    if (frame >= start_ && frame < end_) {
      const size_t at = static_cast<size_t>(frame % cap);
      left[i] = left_[at];
      right[i] = right_[at];
    } else {
      left[i] = right[i] = 0.0f;
    }
  }
}

int64_t AudioHistory::end_frame() const {
  std::lock_guard<suite::Mutex> hold(lock_);
  return end_;
}
