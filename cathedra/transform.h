#pragma once
// The transform pair of the reverb: a radix-2 decimation-in-frequency forward transform that
// leaves its output in bit-reversed order, and the matching decimation-in-time pass that takes
// bit-reversed input back to natural order. Both use the twiddles e^(-2*pi*i*k/N); spectra are
// never permuted, so impulse responses and signal blocks are multiplied in bit-reversed order.
//
// The butterflies are those of the plain stage-by-stage loops (each stage of span h pairs x[j]
// with x[j + h] inside groups of 2h), executed in a cache-friendly order: two stages per pass,
// depth first into sub-transforms that fit the first-level cache, four complex values per pair
// of SSE2 registers, or eight per pair of AVX registers on processors that have them. Every value
// goes through exactly the same float operations in the same order as in the stage-by-stage
// loops, so the results are bit for bit the same with either instruction set.
#include <cstddef>
#include <cstdint>
#include <memory>

struct Complex {
  float re;
  float im;
};

// A zero-filled buffer of complex values, aligned for SSE loads; empty when allocation failed.
class ComplexBuffer {
 public:
  ComplexBuffer() = default;
  explicit ComplexBuffer(size_t count);
  Complex* data() const { return data_.get(); }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }
  Complex& operator[](size_t i) const { return data_.get()[i]; }

 private:
  struct Free {
    void operator()(Complex* p) const;
  };
  std::unique_ptr<Complex, Free> data_;
  size_t size_ = 0;
};

// The twiddles of every stage, each stage's in one contiguous run: the stage of span h uses
// twiddle[j * N / (2h)] for j < h, stored at entries h ... 2h - 1 of a table of real parts and one
// of imaginary parts. The run of span N/2 is the whole table of N/2 twiddles; twiddle k =
// (cos(k / N * 6.283185307), sin(k / N * -6.283185307)), computed in double precision and stored
// as floats.
class TransformTables {
 public:
  // N must be a power of two, at least 2. False when it is not or memory runs out.
  bool create(size_t n);
  size_t size() const { return n_; }
  explicit operator bool() const { return n_ != 0; }
  // The twiddles of the stage of span h (h entries).
  const float* stage_re(size_t span) const { return re_.get() + span; }
  const float* stage_im(size_t span) const { return im_.get() + span; }
  // Twiddle k of the flat table (k < N/2).
  Complex twiddle(size_t k) const { return {re_[n_ / 2 + k], im_[n_ / 2 + k]}; }

 private:
  std::unique_ptr<float[]> re_, im_;
  size_t n_ = 0;
};

// In place on N = tables.size() complex values, with the widest instruction set the processor has.
void forward_transform(Complex* x, const TransformTables& tables);
void inverse_transform(Complex* x, const TransformTables& tables);

// The same with a chosen instruction set (for tests and benchmarks). The AVX passes serve
// transforms of at least kAvxMinimumSize values; smaller ones always take the SSE2 passes.
enum class TransformKernel { sse2, avx };
constexpr size_t kAvxMinimumSize = 64;
bool transform_kernel_available(TransformKernel kernel);
TransformKernel best_transform_kernel();
void forward_transform(Complex* x, const TransformTables& tables, TransformKernel kernel);
void inverse_transform(Complex* x, const TransformTables& tables, TransformKernel kernel);

// The AVX passes themselves (compiled for AVX; call only when it is available).
void forward_transform_avx(Complex* x, const TransformTables& tables);
void inverse_transform_avx(Complex* x, const TransformTables& tables);
