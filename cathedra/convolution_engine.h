#pragma once
// The convolution engine: preparation of a stream (impulse responses read, brought to the
// processing rate, scaled and transformed), and the block-by-block overlap-save convolution with
// one partition, dry mix, half-rate, mono and spatial modes and the audible error signal. With the
// low-latency setting the same output comes without the one-partition engine's delay of L frames,
// from a PartitionedConvolution (see there); everything around the convolution stays the same.
//
// Threads. The player's audio thread calls process(); the start entry and the dialog's Apply
// (other threads) call request(). A request does all the slow and allocating work on its own
// thread: it compares the settings with those of the engine it submitted last and, only when
// they differ, reads the files and builds a complete new PreparedConvolution. The result is
// handed over under `handover_mutex_`, held only to move one pointer, and the request then raises
// the apply request or check pending flag. The processing call runs the preparation logic of the
// design on those flags: it adopts the prepared engine (or its failure) or, when nothing
// changed, resets the block state of the engine it has. An engine it replaces is parked and freed
// by the next request or by release(), never on the audio thread. Settings strings are never
// shared with the audio thread at all: each PreparedConvolution carries its own copy.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/suite_mutex.h"
#include "partitioned_convolution.h"
#include "reverb_settings.h"
#include "spectral_products.h"
#include "transform.h"

struct StreamFormat {
  int sample_rate = 0;
  int channels = 0;
  bool operator==(const StreamFormat&) const = default;
};

// What a preparation depends on: every setting but the mix, and the stream format.
struct PreparationKey {
  ReverbSettings settings;  // mix always 0
  StreamFormat format;
  bool operator==(const PreparationKey&) const = default;
};
PreparationKey preparation_key(const ReverbSettings& settings, StreamFormat format);

// Transforms larger than this are refused like an allocation failure: with the buffers a spatial
// engine needs, anything beyond would not fit a 32-bit address space anyway.
constexpr uint64_t kMaxTransformSize = uint64_t{1} << 23;

enum class PreparationOutcome {
  ready,
  load_error,     // a file missing or not usable: one block of error tone
  channel_error,  // spatial mode without four stereo paths: the tone twice, ten blocks apart
  no_memory,      // out of memory or too large: not ready, no tone
};

// One prepared stream: spectra, work and history buffers and the block state.
class PreparedConvolution {
 public:
  const PreparationKey& key() const { return key_; }
  bool spatial() const { return spatial_; }
  bool mono_in() const { return mono_in_; }
  bool mono_out() const { return mono_out_; }
  bool half_rate() const { return half_rate_; }
  int processing_rate() const { return processing_rate_; }
  size_t n() const { return n_; }
  size_t transform_size() const { return size_; }
  size_t block_frames() const { return size_ - n_; }  // L of the one-partition engine
  // Processed frames between an input and its output: L, or 0 for the low-latency engine.
  size_t latency() const { return partitioned_ ? 0 : block_frames(); }
  const PartitionedConvolution* partitioned() const { return partitioned_.get(); }
  // A spectrum of file 1 (0 = left, 1 = right) or file 2 (2, 3), bit-reversed order.
  const ComplexBuffer& spectrum(int index) const { return spectra_[index]; }
  const TransformTables& tables() const { return tables_; }

  // Back to the start of a stream: zero work buffers, fill position n, no previous output.
  void reset_block_state();
  // Runs a block of the stream format it was prepared for: its frames go into the work buffer
  // (taking the filtered frames out in their place), and each time the buffer is full the
  // block is convolved.
  void process(int16_t* samples, size_t frames, int channels, float mix_factor, bool with_dry);

 private:
  friend PreparationOutcome prepare_convolution(const ReverbSettings&, StreamFormat,
                                                std::unique_ptr<PreparedConvolution>&);
  void frame_steps(int16_t* samples, size_t count, int channels);
  void process_without_delay(int16_t* samples, size_t frames, int channels, float mix_factor, bool with_dry);
  // One processed frame: its input (the mono sum, or both channels), and its output values
  // written to the stream frame (both frames of a half-rate pair).
  void read_input(const int16_t* samples, bool stereo, int& left, int& right) const;
  void write_output(int16_t* samples, int channels, int out_left, int out_right);
  void convolution_step(float mix_factor, bool with_dry);

  PreparationKey key_;
  bool spatial_ = false, mono_in_ = false, mono_out_ = false, half_rate_ = false;
  int input_channels_ = 1, output_channels_ = 1, file1_channels_ = 1, processing_rate_ = 0;
  bool right_from_second_ = false;  // a second output channel of its own (the imaginary parts)
  spectral::Layout layout_ = spectral::Layout::one_response;
  std::unique_ptr<PartitionedConvolution> partitioned_;  // the low-latency engine, when chosen
  size_t n_ = 0, size_ = 0;
  TransformTables tables_;
  ComplexBuffer spectra_[4];  // A, B (file 1), C, D (file 2)
  // Both channels share one work buffer: the left (or only) input and output in the real parts,
  // the right input in the imaginary parts and the right output as the negated imaginary parts.
  // Two real signals ride in one complex transform, so a block costs one forward and one
  // inverse transform whatever the mode.
  ComplexBuffer work_;
  std::unique_ptr<int16_t[]> history_[2];
  size_t fill_ = 0;
  int previous_left_ = 0, previous_right_ = 0;
};

// Reads the files and builds the engine for `settings` and `format`; `engine` is set only when
// the outcome is ready.
PreparationOutcome prepare_convolution(const ReverbSettings& settings, StreamFormat format,
                                       std::unique_ptr<PreparedConvolution>& engine);

class ConvolutionEngine {
 public:
  enum class Request {
    start,  // the player starts a stream
    apply,  // the dialog's Apply control
  };

  // Not on the audio thread. Prepares off the audio thread when the settings or format changed
  // since the last submitted preparation (or it failed), then raises the flag the processing
  // call acts on: check pending for a start while ready, else the apply request.
  void request(Request kind, const ReverbSettings& settings, StreamFormat format);

  // The processing call. `mix_factor` and `with_dry` (mix setting not 0) are read at every block.
  void process(int16_t* samples, int frames, int channels, int sample_rate, float mix_factor, bool with_dry);

  // The spectrum hooks: with the engine ready and half rate active, zero the upper half of every
  // channel's block of `block_bytes`.
  void filter_spectrum(uint8_t* data, int channels, size_t block_bytes) const;

  // Frees everything; the engine is not ready afterwards. Not while process() may run.
  void release();

  bool ready() const { return ready_.load(); }
  // The engine the processing call runs, for inspection between calls.
  const PreparedConvolution* current() const { return current_.get(); }

 private:
  void prepare_in_process();
  void adopt_pending();

  suite::Mutex request_mutex_;  // one request at a time (start and Apply come from different threads)
  std::optional<PreparationKey> submitted_;  // key of the engine submitted last, if it was ready

  suite::Mutex handover_mutex_;  // guards the three members below
  bool has_pending_ = false;
  PreparationOutcome pending_outcome_ = PreparationOutcome::no_memory;
  std::unique_ptr<PreparedConvolution> pending_;
  std::unique_ptr<PreparedConvolution> retired_;

  // Audio thread.
  std::unique_ptr<PreparedConvolution> current_;
  bool load_error_ = false;
  int error_countdown_ = 0;

  std::atomic<bool> ready_{false};
  std::atomic<bool> check_pending_{false};
  std::atomic<bool> apply_request_{false};
  std::atomic<bool> halves_spectrum_{false};
};
