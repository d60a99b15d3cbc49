/*
 * Convolves a stream without added delay: the first kHeadFrames taps are applied directly to every
 * sample, and later parts of the response go through levels of partitions whose block size grows
 * by kGrowth. create() sizes the buffers, place() stores the taps, and transform_spectra() must
 * then run once before run() is used. run() writes input to one ring and adds the direct part to
 * what the levels have left in the other, both indexed by the frame counter now_. Between
 * stretches of samples, work_until_now() advances each level by small units, so a large transform
 * does not fall due together with all its products.
 */
#include "partitioned_convolution.h"

#include <emmintrin.h>

#include <algorithm>
#include <limits>

namespace {

// Sum of taps[k] * x[k] for k < 64, four lanes at a time.
inline float dot64(const float* taps, const float* x) {
  __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps();
  // Eight taps per pass in two running sums, so kHeadFrames must be a multiple of 8. The loads are
  // unaligned because the history window starts one float later with each frame.
  for (size_t k = 0; k < PartitionedConvolution::kHeadFrames; k += 8) {
    s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(taps + k), _mm_loadu_ps(x + k)));
    s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(taps + k + 4), _mm_loadu_ps(x + k + 4)));
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, _mm_add_ps(s0, s1));
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

void zero(const ComplexBuffer& b) { std::fill(b.data(), b.data() + b.size(), Complex{0.0f, 0.0f}); }

// Spectra stored per partition. Partition p keeps its own at p * count to p * count + count - 1,
// an order that create(), place() and do_unit() share.
int spectra_of(spectral::Layout layout) {
  switch (layout) {
    case spectral::Layout::one_response: return 1;
    case spectral::Layout::two_responses:
    case spectral::Layout::separated: return 2;
    case spectral::Layout::spatial: return 4;
  }
  return 1;
}

}  // namespace

// Returns false at the first failed allocation, leaving a partly built object that must not be
// run. A response of kHeadFrames or fewer gets no levels, and the head does all the work.
bool PartitionedConvolution::create(size_t frames, spectral::Layout layout, int inputs) {
  layout_ = layout;
  inputs_ = inputs;
  spectrum_count_ = spectra_of(layout);
  levels_.clear();
  size_t largest = kFirstBlock;
  size_t offset = kHeadFrames;
  for (size_t block = kFirstBlock; offset < frames; block *= kGrowth) {
    // Each level reaches to where the next one may start: twice the next block.
    const size_t end = block < kLargestBlock ? 2 * block * kGrowth : std::numeric_limits<size_t>::max();
    const size_t reach = std::min(end, frames);
    Level level;
    level.block = block;
    level.offset = offset;
    // Rounded up, so the last partition may extend past the response: 100 remaining frames with a
    // block of 32 give (100 + 31) / 32 = 4 partitions.
    level.partitions = (reach - offset + block - 1) / block;
    if (!level.tables.create(2 * block)) return false;
    for (size_t i = 0; i < level.partitions * static_cast<size_t>(spectrum_count_); ++i) {
      level.spectra.emplace_back(2 * block);
      if (!level.spectra.back()) return false;
    }
    for (size_t i = 0; i < level.partitions; ++i) {
      level.inputs.emplace_back(2 * block);
      if (!level.inputs.back()) return false;
    }
    level.sum = ComplexBuffer(2 * block);
    if (!level.sum) return false;
    if (sums_by_bins()) {
      level.split_sum = ComplexBuffer(2 * block);
      if (!level.split_sum) return false;
      level.input_of.assign(level.partitions, nullptr);
      for (size_t p = 0; p < level.partitions; ++p) {
        const ComplexBuffer* spectra = &level.spectra[p * static_cast<size_t>(spectrum_count_)];
        // These pointers are taken only after the last emplace_back, since growing the vector
        // could invalidate them. place() and transform_spectra() later change the buffers in
        // place, which keeps them valid.
        level.first_of.push_back(&spectra[0][0].re);
        if (spectrum_count_ > 1) level.second_of.push_back(&spectra[1][0].re);
      }
    }
    offset += level.partitions * block;
    largest = block;
    levels_.push_back(std::move(level));
    if (block == kLargestBlock) break;
  }
  // The rings hold a level's input window (2B before T) and its outputs (up to 2B after T) while
  // its work is spread over the B frames after T.
  size_t ring = 1;
  while (ring < 3 * largest + 1) ring *= 2;
  input_ring_ = ComplexBuffer(ring);
  output_ring_ = ComplexBuffer(ring);
  if (!input_ring_ || !output_ring_) return false;
  ring_mask_ = ring - 1;
  reset();
  return true;
}

void PartitionedConvolution::place(int index, size_t frame, double value) {
  if (frame < kHeadFrames) {
    // Taps are stored backwards to match a window that runs oldest first: frame 0 goes to the last
    // slot, where it meets the newest input.
    head_[index][kHeadFrames - 1 - frame] = static_cast<float>(value);
    return;
  }
  for (Level& level : levels_) {
    const size_t end = level.offset + level.partitions * level.block;
    // Levels are contiguous and ascending, so the first one ending beyond the frame contains it.
    // Frames past the last level are dropped.
    if (frame >= end) continue;
    const size_t p = (frame - level.offset) / level.block;
    const size_t j = (frame - level.offset) % level.block;
    // The factor 1 / 2B of the inverse pass is folded in here.
    level.spectra[p * static_cast<size_t>(spectrum_count_) + static_cast<size_t>(index)][j].re =
        static_cast<float>(value / static_cast<double>(2 * level.block));
    return;
  }
}

void PartitionedConvolution::transform_spectra() {
  for (Level& level : levels_)
    for (ComplexBuffer& s : level.spectra) {
      forward_transform(s.data(), level.tables);
      // The level's sum buffer serves as scratch here. Its leftovers do no harm, because each
      // block clears or overwrites it before the inverse transform.
      if (sums_by_bins()) spectral::split_in_place(s.data(), s.size(), level.sum.data());
    }
}

// Clears the stream state but keeps taps and spectra, so a new stream needs no new preparation.
// The ring checks allow a call before create() has allocated them.
void PartitionedConvolution::reset() {
  for (Level& level : levels_) {
    for (ComplexBuffer& b : level.inputs) zero(b);
    zero(level.sum);
    level.newest = 0;
    level.block_end = 0;
    level.units_done = 0;
    level.busy = false;
    level.last_start = 0;
  }
  if (input_ring_) zero(input_ring_);
  if (output_ring_) zero(output_ring_);
  for (auto& h : history_) std::fill(std::begin(h), std::end(h), 0.0f);
  now_ = 0;
}

// Unit 0: the new block's spectrum; units 1 ... P: one partition's product each; unit P + 1: the
// inverse transform, whose second half is the level's output for the B frames from T + D - B on.
void PartitionedConvolution::do_unit(Level& level) {
  const size_t size = 2 * level.block;
  const size_t unit = level.units_done++;
  if (unit == 0) {
    level.newest = (level.newest + 1) % level.partitions;
    Complex* x = level.inputs[level.newest].data();
    // For the first block this wraps below zero, which is harmless because the ring length is a
    // power of two: with B = 32, 32 - 64 masks to the ring's last 32 slots, still zero after
    // reset().
    const uint64_t first = level.block_end - size;  // may lie before the stream: zeros
    for (size_t i = 0; i < size; ++i) x[i] = input_ring_[static_cast<size_t>(first + i) & ring_mask_];
    forward_transform(x, level.tables);
    if (sums_by_bins()) {
      spectral::split_in_place(x, size, level.sum.data());  // the sum is free until the products
      for (size_t p = 0; p < level.partitions; ++p)
        level.input_of[p] = &level.inputs[(level.newest + level.partitions - p) % level.partitions][0].re;
    } else {
      zero(level.sum);
    }
  } else if (unit <= level.partitions && sums_by_bins()) {
    // Unit u sums every partition's products over the u-th slice of the bins.
    const size_t slice = (size / level.partitions + 3) & ~size_t{3};
    // Slices are rounded up to multiples of 4, so they may run out early or fall short. With 64
    // bins, 20 partitions leave units 17 to 20 empty, while 15 partitions reach only bin 60, so
    // the last unit always runs to the end.
    const size_t from = std::min(size, (unit - 1) * slice);
    const size_t to = unit == level.partitions ? size : std::min(size, unit * slice);
    spectral::split_partition_sum(&level.split_sum[0].re, level.input_of.data(), level.first_of.data(),
                                  level.second_of.empty() ? nullptr : level.second_of.data(), level.partitions, size,
                                  from, to);
  } else if (unit <= level.partitions) {
    const size_t p = unit - 1;
    // Partition p needs the input block from p blocks ago. Adding the partition count first avoids
    // unsigned underflow: with 4 partitions, newest 1 and p 3, the slot is (1 + 4 - 3) % 4 = 2.
    const size_t slot = (level.newest + level.partitions - p) % level.partitions;
    const Complex* spectra[4] = {};
    for (int s = 0; s < spectrum_count_; ++s)
      spectra[s] = level.spectra[p * static_cast<size_t>(spectrum_count_) + static_cast<size_t>(s)].data();
    spectral::apply(layout_, level.inputs[slot].data(), spectra, size, spectral::Accumulate{level.sum.data()});
  } else {
    Complex* y = level.sum.data();
    // Either branch conjugates the sum before the inverse transform, and the subtraction of y.im
    // below conjugates the result back. The two sign changes belong together.
    if (sums_by_bins()) {
      const float* re = &level.split_sum[0].re;
      for (size_t i = 0; i < size; ++i) y[i] = Complex{re[i], -re[size + i]};
    } else {
      for (size_t i = 0; i < size; ++i) y[i].im = -y[i].im;
    }
    inverse_transform(y, level.tables);
    // Only the second half is kept, since the first is spoiled by circular wrap-around. Values are
    // added because several levels share the ring, and this must happen before now_ reaches
    // `first`: run() would already have emitted and cleared that slot.
    const uint64_t first = level.block_end + level.slack();
    for (size_t j = 0; j < level.block; ++j) {
      Complex& o = output_ring_[static_cast<size_t>(first + j) & ring_mask_];
      o.re += y[level.block + j].re;
      o.im -= y[level.block + j].im;
    }
    level.busy = false;
  }
}

// Does every unit due by now, and starts the block of each level that has just filled.
void PartitionedConvolution::work_until_now() {
  for (Level& level : levels_) {
    while (level.busy && level.due(level.units_done) <= now_) do_unit(level);
    // last_start guards against a second start at the same frame. When a call to run() ends
    // exactly on a block boundary, the next call comes here again with now_ unchanged, and the
    // block's output would otherwise be added twice.
    if (now_ != 0 && now_ % level.block == 0 && level.last_start != now_) {
      level.last_start = now_;
      level.block_end = now_;
      level.units_done = 0;
      level.busy = true;
      while (level.busy && level.due(level.units_done) <= now_) do_unit(level);
    }
  }
}

// After work_until_now() the result lies beyond now_, so run() always advances: an idle level with
// B = 32 at frame 70 gives (70 / 32 + 1) * 32 = 96. A busy level reports only its next unit, so
// its last unit must fall due no later than its next block boundary.
uint64_t PartitionedConvolution::next_event() const {
  uint64_t next = std::numeric_limits<uint64_t>::max();
  for (const Level& level : levels_)
    next = std::min(next, level.busy ? level.due(level.units_done) : (now_ / level.block + 1) * level.block);
  return next;
}

void PartitionedConvolution::run(const float* in_left, const float* in_right, float* out_left, float* out_right,
                                 size_t count) {
  const bool two = inputs_ == 2;
  while (true) {
    work_until_now();
    // Checked after the work, so a block filled by the last sample of a call is started in that
    // same call.
    if (count == 0) return;
    const size_t k = static_cast<size_t>(std::min<uint64_t>(count, next_event() - now_));
    for (size_t f = 0; f < k; ++f, ++now_) {
      const float l = in_left[f], r = two ? in_right[f] : 0.0f;
      const size_t h = static_cast<size_t>(now_) % kHeadFrames;
      // Each sample is written twice, kHeadFrames apart, so the window is always contiguous. At
      // frame 70, h is 6 and the window covers slots 7 to 70, holding frames 7 to 70.
      history_[0][h] = history_[0][h + kHeadFrames] = l;
      history_[1][h] = history_[1][h + kHeadFrames] = r;
      input_ring_[static_cast<size_t>(now_) & ring_mask_] = Complex{l, r};
      // The window of the last kHeadFrames inputs, oldest first.
      const float* xl = history_[0] + h + 1;
      const float* xr = history_[1] + h + 1;
      float re = 0.0f, im = 0.0f;
      // re feeds the left output and im the right. In the spatial case heads 0 and 1 carry the
      // left input to left and right, and heads 2 and 3 do the same for the right input.
      switch (layout_) {
        case spectral::Layout::one_response:
          re = dot64(head_[0], xl);
          if (two) im = dot64(head_[0], xr);
          break;
        case spectral::Layout::two_responses:
          re = dot64(head_[0], xl);
          im = dot64(head_[1], xl);
          break;
        case spectral::Layout::separated:
          re = dot64(head_[0], xl);
          im = dot64(head_[1], xr);
          break;
        case spectral::Layout::spatial:
          re = dot64(head_[0], xl) + dot64(head_[2], xr);
          im = dot64(head_[1], xl) + dot64(head_[3], xr);
          break;
      }
      Complex& o = output_ring_[static_cast<size_t>(now_) & ring_mask_];
      out_left[f] = o.re + re;
      out_right[f] = o.im + im;
      // The slot must be emptied once read, because the levels add into it again when the ring
      // comes round.
      o = Complex{0.0f, 0.0f};
    }
    in_left += k;
    in_right += k;
    out_left += k;
    out_right += k;
    count -= k;
  }
}
