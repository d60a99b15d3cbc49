#pragma once
// The products of a transformed input block with the spectra of a response, for every channel
// layout, in the bit-reversed order of the transforms. Each kernel hands its result y (before the
// conjugation that prepares the inverse pass) to an output policy: the one-partition engine
// stores conj(y) in place, the partitioned engine adds y to an accumulator.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "transform.h"

namespace spectral {

inline __m128 load2(const Complex* p) { return _mm_loadu_ps(&p->re); }
inline void store2(Complex* p, __m128 v) { _mm_storeu_ps(&p->re, v); }

struct Constants {
  __m128 re_sign = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
  __m128 im_sign = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
};

inline __m128 cmul(__m128 x, __m128 a, const Constants& k) {
  const __m128 xr = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0));
  const __m128 xi = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));
  const __m128 as = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_add_ps(_mm_mul_ps(xr, a), _mm_xor_ps(_mm_mul_ps(xi, as), k.re_sign));
}
inline __m128 conj(__m128 v, const Constants& k) { return _mm_xor_ps(v, k.im_sign); }

// Output policies for the two-bin kernels: out(i, y) receives bins i and i + 1.
struct StoreConjugate {
  Complex* x;
  Constants k;
  void operator()(size_t i, __m128 y) const { store2(x + i, conj(y, k)); }
  void operator()(size_t i, Complex y) const { x[i] = Complex{y.re, -y.im}; }
};
struct Accumulate {
  Complex* acc;
  void operator()(size_t i, __m128 y) const { store2(acc + i, _mm_add_ps(load2(acc + i), y)); }
  void operator()(size_t i, Complex y) const { acc[i] = Complex{acc[i].re + y.re, acc[i].im + y.im}; }
};

// y = x * a: one real input (or two packed ones) with one response.
template <class Out>
void product(const Complex* x, const Complex* a, size_t size, const Out& out) {
  const Constants k;
  for (size_t i = 0; i < size; i += 2) out(i, cmul(load2(x + i), load2(a + i), k));
}

// y = x * a + i * x * b: one real input with the two channels of a response; the left output
// comes back in the real parts, the right one in the imaginary parts.
template <class Out>
void product_two_responses(const Complex* x, const Complex* a, const Complex* b, size_t size, const Out& out) {
  const Constants k;
  for (size_t i = 0; i < size; i += 2) {
    const __m128 v = load2(x + i);
    const __m128 xb = cmul(v, load2(b + i), k);
    const __m128 times_i = _mm_xor_ps(_mm_shuffle_ps(xb, xb, _MM_SHUFFLE(2, 3, 0, 1)), k.re_sign);
    out(i, _mm_add_ps(cmul(v, load2(a + i), k), times_i));
  }
}

// Spectra kept split, for products four bins at a time without shuffles: a buffer of `size`
// complex values holds the `size` real parts, then the `size` imaginary parts. `scratch` holds
// `size` complex values.
inline void split_in_place(Complex* x, size_t size, Complex* scratch) {
  std::copy(x, x + size, scratch);
  float* re = &x[0].re;
  float* im = re + size;
  for (size_t i = 0; i < size; ++i) re[i] = scratch[i].re, im[i] = scratch[i].im;
}

// The sum over partitions of x[p] * a[p] (with `b`: of x[p] * a[p] + i * x[p] * b[p]) for bins
// [from, to) (multiples of four), all split, kept in registers and stored once in `sum` (split):
// the products of a uniformly partitioned convolution for one slice of its bins. The operations
// and their order are those of the kernels above, so the sums are the same to the bit.
inline void split_partition_sum(float* sum, const float* const* x, const float* const* a, const float* const* b,
                                size_t partitions, size_t size, size_t from, size_t to) {
  for (size_t i = from; i < to; i += 4) {
    __m128 acc_re = _mm_setzero_ps(), acc_im = _mm_setzero_ps();
    for (size_t p = 0; p < partitions; ++p) {
      const __m128 xr = _mm_loadu_ps(x[p] + i), xi = _mm_loadu_ps(x[p] + size + i);
      const __m128 ar = _mm_loadu_ps(a[p] + i), ai = _mm_loadu_ps(a[p] + size + i);
      __m128 re = _mm_sub_ps(_mm_mul_ps(xr, ar), _mm_mul_ps(xi, ai));
      __m128 im = _mm_add_ps(_mm_mul_ps(xr, ai), _mm_mul_ps(xi, ar));
      if (b) {
        const __m128 br = _mm_loadu_ps(b[p] + i), bi = _mm_loadu_ps(b[p] + size + i);
        const __m128 xb_re = _mm_sub_ps(_mm_mul_ps(xr, br), _mm_mul_ps(xi, bi));
        const __m128 xb_im = _mm_add_ps(_mm_mul_ps(xr, bi), _mm_mul_ps(xi, br));
        re = _mm_sub_ps(re, xb_im);
        im = _mm_add_ps(im, xb_re);
      }
      acc_re = _mm_add_ps(acc_re, re);
      acc_im = _mm_add_ps(acc_im, im);
    }
    _mm_storeu_ps(sum + i, acc_re);
    _mm_storeu_ps(sum + size + i, acc_im);
  }
}

inline Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex conj(Complex a) { return {a.re, -a.im}; }
inline Complex times_i(Complex a) { return {-a.im, a.re}; }

// Two packed real inputs (left + i right) with responses of their own: the spectra of left and
// right are taken apart through the symmetry of real signals, X(-k) pairing with X(k). In
// bit-reversed order the partner of position p in [s, 2s) is 3s - 1 - p; 0 and 1 are their own.
// Without `c`, `d`: y = L a + i R b; spatial: y = (L a + R c) + i (L b + R d). Both bins of a pair
// are read before either is handed on, so `out` may write into `x`.
template <class Out>
void product_separated(const Complex* x, const Complex* a, const Complex* b, const Complex* c, const Complex* d,
                       size_t size, const Out& out) {
  auto pair = [&](size_t p, size_t q) {
    const Complex xp = x[p], xq = x[q];
    const Complex left{(xp.re + xq.re) * 0.5f, (xp.im - xq.im) * 0.5f};
    const Complex right{(xp.im + xq.im) * 0.5f, (xq.re - xp.re) * 0.5f};
    const size_t at[2] = {p, q};
    const Complex l[2] = {left, conj(left)};
    const Complex r[2] = {right, conj(right)};
    for (int side = 0; side < (p == q ? 1 : 2); ++side) {
      const size_t k = at[side];
      out(k, c ? (l[side] * a[k] + r[side] * c[k]) + times_i(l[side] * b[k] + r[side] * d[k])
               : l[side] * a[k] + times_i(r[side] * b[k]));
    }
  };
  pair(0, 0);
  pair(1, 1);
  for (size_t s = 2; s < size; s *= 2)
    for (size_t p = s; p < s + s / 2; ++p) pair(p, 3 * s - 1 - p);
}

// How a block's input meets the spectra: which kernel, on which of the four spectra (A, B of
// file 1; C, D of file 2).
enum class Layout { one_response, two_responses, separated, spatial };

template <class Out>
void apply(Layout layout, const Complex* x, const Complex* const* spectra, size_t size, const Out& out) {
  switch (layout) {
    case Layout::one_response: return product(x, spectra[0], size, out);
    case Layout::two_responses: return product_two_responses(x, spectra[0], spectra[1], size, out);
    case Layout::separated: return product_separated(x, spectra[0], spectra[1], nullptr, nullptr, size, out);
    case Layout::spatial: return product_separated(x, spectra[0], spectra[1], spectra[2], spectra[3], size, out);
  }
}

}  // namespace spectral
