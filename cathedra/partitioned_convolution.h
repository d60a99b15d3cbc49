#pragma once
// The low-latency convolution: the same reverb as the one-partition engine, without its delay.
//
// The response is cut into partitions of growing size. Its first kHeadFrames frames are convolved
// directly, frame by frame, so the output of a frame needs nothing but the inputs up to it. The
// rest is convolved by overlap-save in levels of blocks (64, 512, 4096 and 32768 frames), each a
// uniformly partitioned convolution with a delay line of input spectra. A level of block B whose
// partitions start at offset D is due D - B frames after its input block is complete: level 0
// (D = B) is computed at once when its block fills, every later level (D = 2B) has a whole block
// of time, and its work (the forward transform, one spectral product per partition, the inverse
// transform) is spread evenly over the processed frames of that time. So no single frame, and no
// processing call, ever carries the transform of a large block with all its products, and the
// work is done in the processing call itself: no thread, nothing left running between calls.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "spectral_products.h"
#include "transform.h"

class PartitionedConvolution {
 public:
  static constexpr size_t kHeadFrames = 64;
  static constexpr size_t kFirstBlock = 64;
  static constexpr size_t kGrowth = 8;
  static constexpr size_t kLargestBlock = 32768;

  // Partitions for a response of `frames` frames; `inputs` packed input channels (1 or 2).
  // False when memory runs out.
  bool create(size_t frames, spectral::Layout layout, int inputs);
  // Frame `frame` of the response for spectrum `index` (0, 1 = file 1 left, right; 2, 3 = file 2),
  // as the sample value times gain / 100 / 32768.
  void place(int index, size_t frame, double value);
  // After every value is placed: the partitions become spectra.
  void transform_spectra();
  // Back to the start of a stream: no input heard yet.
  void reset();

  // `count` processed frames: inputs left and right (right ignored with one input), outputs
  // left and right: the reverberated signal of the same frames, without delay.
  void run(const float* in_left, const float* in_right, float* out_left, float* out_right, size_t count);

  // Levels in use and the block of each, for tests and benchmarks.
  size_t levels() const { return levels_.size(); }
  size_t level_block(size_t i) const { return levels_[i].block; }

 private:
  struct Level {
    size_t block = 0;       // B: frames per block; transforms of 2B
    size_t offset = 0;      // D: the response frame the level's first partition starts at
    size_t partitions = 0;  // P
    TransformTables tables;
    std::vector<ComplexBuffer> spectra;  // partition p, spectrum s at p * spectrum_count + s
    std::vector<ComplexBuffer> inputs;   // the last P input spectra, a ring
    ComplexBuffer sum;
    // For the layouts whose products are summed bin by bin, where the input and response spectra
    // are kept split (see spectral::split_in_place): the sum, split, and each partition's input
    // spectrum (as of the block being worked on) and response spectra.
    ComplexBuffer split_sum;
    std::vector<const float*> input_of, first_of, second_of;
    size_t newest = 0;         // ring slot of the latest input spectrum
    uint64_t block_end = 0;    // T: the frame after the block being worked on
    size_t units_done = 0;     // of P + 2 for that block
    bool busy = false;
    uint64_t last_start = 0;   // T of the block started last (0: none)

    size_t units() const { return partitions + 2; }
    size_t slack() const { return offset - block; }  // frames between T and the first output due
    uint64_t due(size_t unit) const { return block_end + unit * slack() / units(); }
  };

  // Whether the products of all partitions are summed in slices of bins (one kernel call per
  // unit), rather than partition by partition.
  bool sums_by_bins() const { return layout_ == spectral::Layout::one_response || layout_ == spectral::Layout::two_responses; }
  void work_until_now();
  void do_unit(Level& level);
  uint64_t next_event() const;

  spectral::Layout layout_ = spectral::Layout::one_response;
  int inputs_ = 1;
  int spectrum_count_ = 1;
  // The head's taps in reverse order, per spectrum, for a dot product with the input window.
  float head_[4][kHeadFrames] = {};
  // The last kHeadFrames inputs per channel, stored twice so that any window is contiguous.
  float history_[2][2 * kHeadFrames] = {};
  std::vector<Level> levels_;
  ComplexBuffer input_ring_;   // packed inputs (left, right) of the last frames
  ComplexBuffer output_ring_;  // reverberated outputs (left, right) of the levels, due ahead
  size_t ring_mask_ = 0;
  uint64_t now_ = 0;  // processed frames since the start
};
