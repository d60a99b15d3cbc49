#include "convolution_engine.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>

#include "common/byte_order.h"
#include "common/error_tone.h"
#include "common/wav_file.h"
#include "partitioned_convolution.h"
#include "response_rate.h"
#include "spectral_products.h"

PreparationKey preparation_key(const ReverbSettings& settings, StreamFormat format) {
  PreparationKey key{settings, format};
  key.settings.mix = 0;
  return key;
}

namespace {

// ---- impulse-response files ----

struct OpenResponse {
  std::FILE* file = nullptr;
  WavFormat format{};
  uint64_t stored_frames = 0;  // frames actually in the file
  uint32_t data_bytes = 0;     // bytes of sample data actually in the file
  uint64_t frames = 0;         // at the processing rate
  int processing_rate = 0;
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
  r.processing_rate = processing_rate;
  r.change = rate_change_for(rate, processing_rate);
  r.frames = frames_at_processing_rate(r.stored_frames, rate, processing_rate);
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

// The frames of an open response at the processing rate, in order.
class ProcessingRateFrames {
 public:
  explicit ProcessingRateFrames(OpenResponse& r)
      : change_(r.change), reader_(r.file, r.format.channels, r.data_bytes) {
    if (change_ == RateChange::resample)
      resampler_ = std::make_unique<ResponseResampler>(static_cast<int>(r.format.sample_rate), r.processing_rate);
  }

  void next(uint64_t i, double& left, double& right) {
    if (resampler_) {
      while (resampler_->needs_input()) {
        int l, r;
        reader_.next(l, r);
        resampler_->feed(l, r);
      }
      resampler_->next(left, right);
      return;
    }
    if (change_ == RateChange::thin) {
      reader_.next(left_, right_);
      int skip_l, skip_r;
      reader_.next(skip_l, skip_r);
    } else if (change_ == RateChange::none || i % 2 == 0) {
      reader_.next(left_, right_);
    }
    left = left_;
    right = right_;
  }

 private:
  RateChange change_;
  FrameReader reader_;
  std::unique_ptr<ResponseResampler> resampler_;
  int left_ = 0, right_ = 0;
};

// Hands the response at the processing rate to `sink` frame by frame, in order: with `used` = 2
// both channels, else one (a stereo file summed). Values carry the gain, 1/32768 and 1/`divisor`.
void load_response_values(OpenResponse& r, int used, int gain, size_t divisor,
                          const std::function<void(size_t, double, double)>& sink) {
  const bool summed = used == 1 && r.format.channels == 2;
  const double base = summed ? 1.52587890625e-07 : 3.0517578125e-07;
  const double scale = gain / static_cast<double>(divisor) * base;
  ProcessingRateFrames frames(r);
  double left = 0, right = 0;
  for (uint64_t i = 0; i < r.frames; ++i) {
    frames.next(i, left, right);
    if (used == 2)
      sink(static_cast<size_t>(i), left * scale, right * scale);
    else
      sink(static_cast<size_t>(i), (summed ? left + right : left) * scale, 0.0);
  }
}

// Fills `used` spectra (1 or 2) with the response at the processing rate, scaled, and transforms
// them. The buffers are N zeros on entry.
void load_response(OpenResponse& r, int used, int gain, const TransformTables& tables, const ComplexBuffer* out) {
  load_response_values(r, used, gain, tables.size(), [&](size_t i, double left, double right) {
    out[0][i].re = static_cast<float>(left);
    if (used == 2) out[1][i].re = static_cast<float>(right);
  });
  for (int c = 0; c < used; ++c) forward_transform(out[c].data(), tables);
}

inline int clamp_output(float v) {
  // Clamping before the truncation gives the same value as truncating first.
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int>(v);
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
  // Half rate pairs the stream's frames: the processing rate is half the stream rate.
  e->processing_rate_ = e->half_rate_ ? format.sample_rate / 2 : format.sample_rate;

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
  e->file1_channels_ = (format.channels == 1 || e->mono_out_) ? 1 : file1.format.channels;
  using spectral::Layout;
  e->layout_ = e->spatial_                   ? Layout::spatial
               : e->file1_channels_ == 1     ? Layout::one_response
               : e->input_channels_ == 1     ? Layout::two_responses
                                             : Layout::separated;
  // One output channel, or one input with a one-channel response, gives both sides the same value.
  e->right_from_second_ =
      e->output_channels_ == 2 && !(e->input_channels_ == 1 && e->file1_channels_ == 1 && !e->spatial_);

  if (settings.low_latency) {
    auto p = std::unique_ptr<PartitionedConvolution>(new (std::nothrow) PartitionedConvolution);
    if (!p || !p->create(e->n_, e->layout_, e->input_channels_)) return PreparationOutcome::no_memory;
    auto into = [&](int first, int used) {
      return [&p, first, used](size_t i, double left, double right) {
        p->place(first, i, left);
        if (used == 2) p->place(first + 1, i, right);
      };
    };
    load_response_values(file1, e->file1_channels_, settings.gain, 1, into(0, e->file1_channels_));
    if (e->spatial_) load_response_values(file2, 2, settings.gain, 1, into(2, 2));
    p->transform_spectra();
    e->partitioned_ = std::move(p);
    e->reset_block_state();
    engine = std::move(e);
    return PreparationOutcome::ready;
  }

  if (!e->tables_.create(e->size_)) return PreparationOutcome::no_memory;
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
  e->reset_block_state();
  engine = std::move(e);
  return PreparationOutcome::ready;
}

void PreparedConvolution::reset_block_state() {
  if (partitioned_) partitioned_->reset();
  if (work_) std::fill(work_.data(), work_.data() + work_.size(), Complex{0.0f, 0.0f});
  fill_ = n_;
  previous_left_ = previous_right_ = 0;
}

// ---- processing ----

void PreparedConvolution::read_input(const int16_t* samples, bool stereo, int& left, int& right) const {
  right = 0;
  if (input_channels_ == 1) {
    left = stereo ? (samples[0] + samples[1]) / 2 : samples[0];
  } else {
    left = samples[0];
    right = samples[1];
  }
}

void PreparedConvolution::write_output(int16_t* samples, int channels, int out_left, int out_right) {
  const bool stereo = channels == 2;
  if (!half_rate_) {
    samples[0] = static_cast<int16_t>(out_left);
    if (stereo) samples[1] = static_cast<int16_t>(out_right);
    return;
  }
  samples[0] = static_cast<int16_t>((previous_left_ + out_left) / 2);
  samples[channels] = static_cast<int16_t>(out_left);
  if (stereo) {
    samples[1] = static_cast<int16_t>((previous_right_ + out_right) / 2);
    samples[3] = static_cast<int16_t>(out_right);
  }
  previous_left_ = out_left;
  previous_right_ = out_right;
}

// The low-latency engine: frames go through in chunks, the reverberated signal of each frame
// comes back at once, and the dry signal joins it undelayed.
void PreparedConvolution::process_without_delay(int16_t* samples, size_t frames, int channels, float mix_factor,
                                                bool with_dry) {
  constexpr size_t kChunk = 256;
  float in_left[kChunk], in_right[kChunk], out_left[kChunk], out_right[kChunk];
  const bool stereo = channels == 2;
  const size_t stride = (half_rate_ ? 2 : 1) * static_cast<size_t>(channels);
  size_t remaining = half_rate_ ? frames / 2 : frames;
  while (remaining > 0) {
    const size_t k = std::min(kChunk, remaining);
    for (size_t f = 0; f < k; ++f) {
      int left, right;
      read_input(samples + f * stride, stereo, left, right);
      in_left[f] = static_cast<float>(left);
      in_right[f] = static_cast<float>(right);
    }
    partitioned_->run(in_left, in_right, out_left, out_right, k);
    const float* dry_right = input_channels_ == 2 ? in_right : in_left;
    for (size_t f = 0; f < k; ++f) {
      float wet_left = out_left[f], wet_right = out_right[f];
      if (with_dry) {
        wet_left += in_left[f] * mix_factor;
        wet_right += dry_right[f] * mix_factor;
      }
      const int left = clamp_output(wet_left);
      write_output(samples + f * stride, channels, left, right_from_second_ ? clamp_output(wet_right) : left);
    }
    samples += k * stride;
    remaining -= k;
  }
}

void PreparedConvolution::process(int16_t* samples, size_t frames, int channels, float mix_factor, bool with_dry) {
  if (partitioned_) return process_without_delay(samples, frames, channels, mix_factor, with_dry);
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
    int left, right;
    read_input(samples, stereo, left, right);
    const int out_left = clamp_output(work[i].re);
    write_output(samples, channels, out_left, right_from_second_ ? clamp_output(-work[i].im) : out_left);
    const size_t slot = i - n_;
    h0[slot] = static_cast<int16_t>(left);
    if (h1) h1[slot] = static_cast<int16_t>(right);
    work[i] = Complex{static_cast<float>(left), static_cast<float>(right)};
  }
}

void PreparedConvolution::convolution_step(float mix_factor, bool with_dry) {
  Complex* x = work_.data();
  forward_transform(x, tables_);
  const Complex* spectra[4] = {spectra_[0].data(), spectra_[1].data(), spectra_[2].data(), spectra_[3].data()};
  spectral::apply(layout_, x, spectra, size_, spectral::StoreConjugate{x, {}});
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
  std::lock_guard<suite::Mutex> one_at_a_time(request_mutex_);
  if (format.sample_rate <= 0 || (format.channels != 1 && format.channels != 2)) return;
  const PreparationKey key = preparation_key(settings, format);
  const bool rebuild = !submitted_ || *submitted_ != key;
  std::unique_ptr<PreparedConvolution> built;
  PreparationOutcome outcome = PreparationOutcome::ready;
  if (rebuild) {
    // The tables and lists of a preparation are small, but a system out of memory may refuse them.
    try {
      outcome = prepare_convolution(settings, format, built);
    } catch (const std::bad_alloc&) {
      built.reset();
      outcome = PreparationOutcome::no_memory;
    }
  }

  // Freed after the lock is dropped, here on the requesting thread.
  std::unique_ptr<PreparedConvolution> old_pending, old_retired;
  {
    std::lock_guard<suite::Mutex> lock(handover_mutex_);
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
  std::lock_guard<suite::Mutex> lock(handover_mutex_);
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
      std::lock_guard<suite::Mutex> lock(handover_mutex_);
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
  std::lock_guard<suite::Mutex> one_at_a_time(request_mutex_);
  std::lock_guard<suite::Mutex> lock(handover_mutex_);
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
