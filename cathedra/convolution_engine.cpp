#include "convolution_engine.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "common/byte_order.h"
#include "common/error_tone.h"
#include "common/wav_file.h"

PreparationKey preparation_key(const ReverbSettings& settings, StreamFormat format) {
  PreparationKey key{settings, format};
  key.settings.mix = 0;
  return key;
}

namespace {

// ---- impulse-response files ----

enum class RateChange { none, stretch, thin };

struct OpenResponse {
  std::FILE* file = nullptr;
  WavFormat format{};
  uint64_t stored_frames = 0;  // frames actually in the file
  uint32_t data_bytes = 0;     // bytes of sample data actually in the file
  uint64_t frames = 0;         // at the processing rate
  RateChange change = RateChange::none;

  OpenResponse() = default;
  OpenResponse(const OpenResponse&) = delete;
  OpenResponse& operator=(const OpenResponse&) = delete;
  ~OpenResponse() {
    if (file) std::fclose(file);
  }
};

// Opens and checks one file, 16-bit only. A data size that claims more than the file holds is cut
// to what is there, so no allocation is ever sized by a claim alone.
bool open_response(const std::string& path, int processing_rate, OpenResponse& r) {
  if (path.empty()) return false;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) return false;
  uint32_t claimed = 0;
  const uint32_t offset = read_wav_header(r.file, false, r.format, claimed);
  if (offset == 0) return false;
  r.data_bytes = wav_bytes_in_file(r.file, offset, claimed);
  r.stored_frames = r.data_bytes / r.format.block_align;
  if (r.stored_frames == 0) return false;
  const int rate = static_cast<int>(r.format.sample_rate);
  if (rate < processing_rate) {
    r.frames = r.stored_frames * 2;
    r.change = RateChange::stretch;
  } else if (rate > processing_rate) {
    r.frames = r.stored_frames / 2;
    r.change = RateChange::thin;
  } else {
    r.frames = r.stored_frames;
  }
  // A one-frame file thinned to nothing has nothing to convolve with.
  return r.frames != 0;
}

// Sequential stored frames of an open response, decoded byte by byte; frames beyond the sample
// data read as silence.
class FrameReader {
 public:
  FrameReader(std::FILE* file, int channels, uint32_t data_bytes)
      : file_(file), channels_(channels), remaining_(data_bytes) {}

  // Left and right (right = left for a mono file).
  void next(int& left, int& right) {
    left = sample();
    right = channels_ == 2 ? sample() : left;
  }

 private:
  int sample() {
    if (pos_ + 2 > got_) refill();
    if (pos_ + 2 > got_) return 0;
    const int v = read_i16le(bytes_ + pos_);
    pos_ += 2;
    return v;
  }
  void refill() {
    const size_t want = std::min<size_t>(sizeof bytes_, remaining_);
    got_ = want ? std::fread(bytes_, 1, want, file_) : 0;
    got_ &= ~size_t{1};
    remaining_ -= static_cast<uint32_t>(got_);
    pos_ = 0;
  }

  std::FILE* file_;
  int channels_;
  uint32_t remaining_;
  uint8_t bytes_[4096 * 2];  // 4096 16-bit samples per read
  size_t got_ = 0, pos_ = 0;
};

// Fills `used` spectra (1 or 2) with the response at the processing rate, scaled, and transforms
// them. The buffers are N zeros on entry.
void load_response(OpenResponse& r, int used, int gain, const TransformTables& tables, const ComplexBuffer* out) {
  const size_t size = tables.size();
  const bool summed = used == 1 && r.format.channels == 2;
  const double base = summed ? 1.52587890625e-07 : 3.0517578125e-07;
  const double scale = gain / static_cast<double>(size) * base;
  FrameReader reader(r.file, r.format.channels, r.data_bytes);
  int left = 0, right = 0;
  for (uint64_t i = 0; i < r.frames; ++i) {
    if (r.change == RateChange::thin) {
      reader.next(left, right);
      int skip_l, skip_r;
      reader.next(skip_l, skip_r);
    } else if (r.change == RateChange::none || i % 2 == 0) {
      reader.next(left, right);
    }
    if (used == 2) {
      out[0][i].re = static_cast<float>(left * scale);
      out[1][i].re = static_cast<float>(right * scale);
    } else {
      out[0][i].re = static_cast<float>((summed ? left + right : left) * scale);
    }
  }
  for (int c = 0; c < used; ++c) forward_transform(out[c].data(), tables);
}

inline int clamp_output(float v) {
  // Clamping before the truncation gives the same value as truncating first.
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int>(v);
}

// ---- spectral products, two bins per register ----

inline __m128 load2(const Complex* p) { return _mm_loadu_ps(&p->re); }
inline void store2(Complex* p, __m128 v) { _mm_storeu_ps(&p->re, v); }

struct ProductConstants {
  __m128 re_sign = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
  __m128 im_sign = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
};

inline __m128 cmul(__m128 x, __m128 a, const ProductConstants& k) {
  const __m128 xr = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0));
  const __m128 xi = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));
  const __m128 as = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_add_ps(_mm_mul_ps(xr, a), _mm_xor_ps(_mm_mul_ps(xi, as), k.re_sign));
}
inline __m128 conj(__m128 v, const ProductConstants& k) { return _mm_xor_ps(v, k.im_sign); }

// x = conj(x * a): one real input (or two packed ones) with one response.
void product(Complex* x, const Complex* a, size_t size) {
  const ProductConstants k;
  for (size_t i = 0; i < size; i += 2) store2(x + i, conj(cmul(load2(x + i), load2(a + i), k), k));
}

// x = conj(x * a + i * x * b): one real input with the two channels of a response; the left
// output comes back in the real parts, the right one in the negated imaginary parts.
void product_two_responses(Complex* x, const Complex* a, const Complex* b, size_t size) {
  const ProductConstants k;
  for (size_t i = 0; i < size; i += 2) {
    const __m128 v = load2(x + i);
    const __m128 xb = cmul(v, load2(b + i), k);
    const __m128 times_i = _mm_xor_ps(_mm_shuffle_ps(xb, xb, _MM_SHUFFLE(2, 3, 0, 1)), k.re_sign);
    store2(x + i, conj(_mm_add_ps(cmul(v, load2(a + i), k), times_i), k));
  }
}

Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex conj(Complex a) { return {a.re, -a.im}; }
Complex times_i(Complex a) { return {-a.im, a.re}; }

// Two packed real inputs (left + i right) with responses of their own: the spectra of left and
// right are taken apart through the symmetry of real signals, X(-k) pairing with X(k). In
// bit-reversed order the partner of position p in [s, 2s) is 3s - 1 - p; 0 and 1 are their own.
// Without `c`, `d`: y = conj(L a + i R b); spatial: y = conj((L a + R c) + i (L b + R d)).
void product_separated(Complex* x, const Complex* a, const Complex* b, const Complex* c, const Complex* d,
                       size_t size) {
  auto pair = [&](size_t p, size_t q) {
    const Complex xp = x[p], xq = x[q];
    const Complex left{(xp.re + xq.re) * 0.5f, (xp.im - xq.im) * 0.5f};
    const Complex right{(xp.im + xq.im) * 0.5f, (xq.re - xp.re) * 0.5f};
    const size_t at[2] = {p, q};
    const Complex l[2] = {left, conj(left)};
    const Complex r[2] = {right, conj(right)};
    for (int side = 0; side < (p == q ? 1 : 2); ++side) {
      const size_t k = at[side];
      const Complex y = c ? (l[side] * a[k] + r[side] * c[k]) + times_i(l[side] * b[k] + r[side] * d[k])
                          : l[side] * a[k] + times_i(r[side] * b[k]);
      x[k] = conj(y);
    }
  };
  pair(0, 0);
  pair(1, 1);
  for (size_t s = 2; s < size; s *= 2)
    for (size_t p = s; p < s + s / 2; ++p) pair(p, 3 * s - 1 - p);
}

}  // namespace

// ---- preparation ----

PreparationOutcome prepare_convolution(const ReverbSettings& settings, StreamFormat format,
                                       std::unique_ptr<PreparedConvolution>& engine) {
  engine.reset();
  auto e = std::unique_ptr<PreparedConvolution>(new (std::nothrow) PreparedConvolution);
  if (!e) return PreparationOutcome::no_memory;
  e->key_ = preparation_key(settings, format);
  e->spatial_ = settings.spatial != 0;
  e->mono_in_ = settings.force_mono_in != 0 || settings.force_mono_out != 0;
  e->mono_out_ = settings.force_mono_out != 0;
  e->half_rate_ = settings.force_half_rate != 0 && format.sample_rate > 22050;
  e->input_channels_ = e->mono_in_ ? 1 : format.channels;
  e->output_channels_ = e->mono_out_ ? 1 : format.channels;
  e->processing_rate_ = e->half_rate_ ? 22050 : format.sample_rate;

  OpenResponse file1, file2;
  if (!open_response(settings.file1, e->processing_rate_, file1)) return PreparationOutcome::load_error;
  if (e->spatial_) {
    if (!open_response(settings.file2, e->processing_rate_, file2)) return PreparationOutcome::load_error;
    if (e->input_channels_ != 2 || e->output_channels_ != 2 || file1.format.channels != 2 ||
        file2.format.channels != 2)
      return PreparationOutcome::channel_error;
  }

  const uint64_t n = std::max(file1.frames, file2.frames);
  uint64_t size = 2;
  for (uint64_t rest = n - 1; rest != 0; rest /= 2) size *= 2;
  if (size > kMaxTransformSize) return PreparationOutcome::no_memory;
  e->n_ = static_cast<size_t>(n);
  e->size_ = static_cast<size_t>(size);
  const size_t block = e->size_ - e->n_;

  if (!e->tables_.create(e->size_)) return PreparationOutcome::no_memory;
  e->file1_channels_ = (format.channels == 1 || e->mono_out_) ? 1 : file1.format.channels;
  const int file_buffers = e->spatial_ ? 4 : e->file1_channels_;
  for (int i = 0; i < file_buffers; ++i) {
    e->spectra_[i] = ComplexBuffer(e->size_);
    if (!e->spectra_[i]) return PreparationOutcome::no_memory;
  }
  load_response(file1, e->file1_channels_, settings.gain, e->tables_, &e->spectra_[0]);
  if (e->spatial_) load_response(file2, 2, settings.gain, e->tables_, &e->spectra_[2]);

  e->work_ = ComplexBuffer(e->size_);
  if (!e->work_) return PreparationOutcome::no_memory;
  for (int i = 0; i < e->input_channels_; ++i) {
    e->history_[i].reset(new (std::nothrow) int16_t[block]());
    if (!e->history_[i]) return PreparationOutcome::no_memory;
  }
  // One output channel, or one input with a one-channel response, gives both sides the same value.
  e->right_from_second_ =
      e->output_channels_ == 2 && !(e->input_channels_ == 1 && e->file1_channels_ == 1 && !e->spatial_);
  e->reset_block_state();
  engine = std::move(e);
  return PreparationOutcome::ready;
}

void PreparedConvolution::reset_block_state() {
  if (work_) std::fill(work_.data(), work_.data() + work_.size(), Complex{0.0f, 0.0f});
  fill_ = n_;
  previous_left_ = previous_right_ = 0;
}

// ---- processing ----

void PreparedConvolution::process(int16_t* samples, size_t frames, int channels, float mix_factor, bool with_dry) {
  const size_t stride = (half_rate_ ? 2 : 1) * static_cast<size_t>(channels);
  size_t remaining = half_rate_ ? frames / 2 : frames;
  while (remaining > 0) {
    if (fill_ < size_) {
      const size_t k = std::min(size_ - fill_, remaining);
      frame_steps(samples, k, channels);
      samples += k * stride;
      remaining -= k;
    } else {
      convolution_step(mix_factor, with_dry);
    }
  }
}

namespace {

// The frame step of a full-rate stereo stream with two input and two output channels, four frames
// at a time: the interleaved samples (left, right) are exactly the work slots' (real, imaginary)
// pairs, and the outputs (real part, negated imaginary part) go back interleaved. Clamping to 16
// bits before the truncation gives the same values as the scalar step. Returns the frames done.
size_t stereo_frame_steps(int16_t* samples, size_t count, Complex* work, int16_t* h0, int16_t* h1) {
  const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
  const __m128 negate_odd = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
  size_t f = 0;
  for (; f + 4 <= count; f += 4, samples += 8, work += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
    const __m128 w0 = _mm_xor_ps(_mm_loadu_ps(&work[0].re), negate_odd);
    const __m128 w1 = _mm_xor_ps(_mm_loadu_ps(&work[2].re), negate_odd);
    const __m128i o0 = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(w0, low), high));
    const __m128i o1 = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(w1, low), high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples), _mm_packs_epi32(o0, o1));
    // Sign-extended inputs, (left, right) pairs, become the new slots.
    const __m128i i0 = _mm_srai_epi32(_mm_unpacklo_epi16(in, in), 16);
    const __m128i i1 = _mm_srai_epi32(_mm_unpackhi_epi16(in, in), 16);
    _mm_storeu_ps(&work[0].re, _mm_cvtepi32_ps(i0));
    _mm_storeu_ps(&work[2].re, _mm_cvtepi32_ps(i1));
    alignas(16) int16_t v[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), in);
    for (int k = 0; k < 4; ++k) {
      h0[f + k] = v[2 * k];
      h1[f + k] = v[2 * k + 1];
    }
  }
  return f;
}

}  // namespace

void PreparedConvolution::frame_steps(int16_t* samples, size_t count, int channels) {
  Complex* work = work_.data();
  int16_t* h0 = history_[0].get();
  int16_t* h1 = history_[1].get();  // null with one input channel
  const bool stereo = channels == 2;
  const size_t stride = (half_rate_ ? 2 : 1) * static_cast<size_t>(channels);
  if (!half_rate_ && stereo && input_channels_ == 2 && right_from_second_) {
    const size_t done = stereo_frame_steps(samples, count, work + fill_, h0 + (fill_ - n_), h1 + (fill_ - n_));
    fill_ += done;
    samples += done * stride;
    count -= done;
  }
  for (size_t f = 0; f < count; ++f, ++fill_, samples += stride) {
    const size_t i = fill_;
    int left, right = 0;
    if (input_channels_ == 1) {
      left = stereo ? (samples[0] + samples[1]) / 2 : samples[0];
    } else {
      left = samples[0];
      right = samples[1];
    }
    const int out_left = clamp_output(work[i].re);
    const int out_right = right_from_second_ ? clamp_output(-work[i].im) : out_left;
    if (!half_rate_) {
      samples[0] = static_cast<int16_t>(out_left);
      if (stereo) samples[1] = static_cast<int16_t>(out_right);
    } else {
      samples[0] = static_cast<int16_t>((previous_left_ + out_left) / 2);
      samples[channels] = static_cast<int16_t>(out_left);
      if (stereo) {
        samples[1] = static_cast<int16_t>((previous_right_ + out_right) / 2);
        samples[3] = static_cast<int16_t>(out_right);
      }
      previous_left_ = out_left;
      previous_right_ = out_right;
    }
    const size_t slot = i - n_;
    h0[slot] = static_cast<int16_t>(left);
    if (h1) h1[slot] = static_cast<int16_t>(right);
    work[i] = Complex{static_cast<float>(left), static_cast<float>(right)};
  }
}

void PreparedConvolution::convolution_step(float mix_factor, bool with_dry) {
  Complex* x = work_.data();
  forward_transform(x, tables_);
  const Complex* a = spectra_[0].data();
  const Complex* b = spectra_[1].data();
  if (spatial_)
    product_separated(x, a, b, spectra_[2].data(), spectra_[3].data(), size_);
  else if (file1_channels_ == 1)
    product(x, a, size_);
  else if (input_channels_ == 1)
    product_two_responses(x, a, b, size_);
  else
    product_separated(x, a, b, nullptr, nullptr, size_);
  inverse_transform(x, tables_);

  const size_t block = size_ - n_;
  const int16_t* h0 = history_[0].get();
  const int16_t* h1 = history_[1].get();
  for (size_t j = 0; j < n_; ++j)
    x[j] = Complex{static_cast<float>(h0[block - n_ + j]), h1 ? static_cast<float>(h1[block - n_ + j]) : 0.0f};
  if (with_dry) {
    // The right output is the negated imaginary part: its dry share is subtracted.
    Complex* out = x + n_;
    const int16_t* right = h1 ? h1 : h0;
    for (size_t j = 0; j < block; ++j) out[j].re += h0[j] * mix_factor;
    if (right_from_second_)
      for (size_t j = 0; j < block; ++j) out[j].im -= right[j] * mix_factor;
  }
  fill_ = n_;
}

// ---- the engine between threads ----

void ConvolutionEngine::request(Request kind, const ReverbSettings& settings, StreamFormat format) {
  std::lock_guard<std::mutex> one_at_a_time(request_mutex_);
  if (format.sample_rate <= 0 || (format.channels != 1 && format.channels != 2)) return;
  const PreparationKey key = preparation_key(settings, format);
  const bool rebuild = !submitted_ || *submitted_ != key;
  std::unique_ptr<PreparedConvolution> built;
  PreparationOutcome outcome = PreparationOutcome::ready;
  if (rebuild) outcome = prepare_convolution(settings, format, built);

  // Freed after the lock is dropped, here on the requesting thread.
  std::unique_ptr<PreparedConvolution> old_pending, old_retired;
  {
    std::lock_guard<std::mutex> lock(handover_mutex_);
    old_retired = std::move(retired_);
    if (rebuild) {
      old_pending = std::move(pending_);
      pending_ = std::move(built);
      pending_outcome_ = outcome;
      has_pending_ = true;
    }
    if (kind == Request::start && ready_.load())
      check_pending_.store(true);
    else
      apply_request_.store(true);
  }
  if (rebuild) {
    if (outcome == PreparationOutcome::ready)
      submitted_ = key;
    else
      submitted_.reset();
  }
}

void ConvolutionEngine::adopt_pending() {
  std::lock_guard<std::mutex> lock(handover_mutex_);
  if (!has_pending_) return;
  has_pending_ = false;
  switch (pending_outcome_) {
    case PreparationOutcome::ready:
      current_ = std::move(pending_);
      halves_spectrum_.store(current_->half_rate());
      ready_.store(true);
      break;
    case PreparationOutcome::channel_error:
      error_countdown_ = 12;
      [[fallthrough]];
    case PreparationOutcome::load_error:
      load_error_ = true;
      break;
    case PreparationOutcome::no_memory:
      break;
  }
}

void ConvolutionEngine::prepare_in_process() {
  if (ready_.load()) {
    if (!check_pending_.load()) {
      check_pending_.store(true);
      return;
    }
    check_pending_.store(false);
    ready_.store(false);
    {
      std::lock_guard<std::mutex> lock(handover_mutex_);
      if (has_pending_) {
        // Settings changed: the running engine goes, to be freed off this thread.
        retired_ = std::move(current_);
        halves_spectrum_.store(false);
      }
    }
    if (current_) {
      current_->reset_block_state();
      ready_.store(true);
      return;
    }
  }
  check_pending_.store(false);
  adopt_pending();
}

void ConvolutionEngine::process(int16_t* samples, int frames, int channels, int sample_rate, float mix_factor,
                                bool with_dry) {
  const StreamFormat format{sample_rate, channels};
  // The request is taken in one step, so an Apply arriving during this call is kept for the next.
  const bool applied = apply_request_.exchange(false);
  if (applied || check_pending_.load()) prepare_in_process();
  if (error_countdown_ > 0) --error_countdown_;
  if (load_error_ || error_countdown_ == 1) {
    load_error_ = false;
    if (samples && frames > 0 && channels > 0) write_error_tone(samples, frames, channels, sample_rate);
    return;
  }
  if (!ready_.load() || !samples || frames <= 0) return;
  // A block in another format than the engine was prepared for passes unchanged.
  if (current_->key().format != format) return;
  current_->process(samples, static_cast<size_t>(frames), channels, mix_factor, with_dry);
}

void ConvolutionEngine::filter_spectrum(uint8_t* data, int channels, size_t block_bytes) const {
  if (!data || !ready_.load() || !halves_spectrum_.load()) return;
  for (int c = 0; c < channels; ++c) {
    uint8_t* upper = data + c * block_bytes + block_bytes / 2;
    std::fill(upper, upper + block_bytes / 2, uint8_t{0});
  }
}

void ConvolutionEngine::release() {
  std::lock_guard<std::mutex> one_at_a_time(request_mutex_);
  std::lock_guard<std::mutex> lock(handover_mutex_);
  ready_.store(false);
  check_pending_.store(false);
  apply_request_.store(false);
  halves_spectrum_.store(false);
  current_.reset();
  pending_.reset();
  retired_.reset();
  has_pending_ = false;
  submitted_.reset();
  load_error_ = false;
  error_countdown_ = 0;
}
