#include "transform.h"

#include <emmintrin.h>

#include <cmath>
#include <new>

namespace {

constexpr std::align_val_t kBufferAlignment{64};

// Sub-transforms up to this many values (32 KiB) are finished stage by stage while they sit in
// the first-level cache; larger ones take their two outer stages in one pass and recurse.
constexpr size_t kCacheBlock = 4096;

// Four complex values held split: real parts in one register, imaginary parts in the other, so
// the butterflies need no shuffles.
struct Quad {
  __m128 r, i;
};

// Between its first and its last pass a transform keeps the buffer in a blocked layout: each run
// of four complex values x[4b .. 4b+3] is stored as its four real parts, then its four imaginary
// parts, exactly as a Quad holds them. Only the first pass reads and the last pass writes the
// interleaved (re, im) layout of the engine's buffers.
enum Layout : bool { blocked = false, interleaved = true };

template <Layout L>
inline Quad load4(const Complex* p) {
  const __m128 lo = _mm_loadu_ps(&p[0].re), hi = _mm_loadu_ps(&p[2].re);
  if constexpr (L == blocked) return {lo, hi};
  return {_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))};
}
template <Layout L>
inline void store4(Complex* p, Quad v) {
  if constexpr (L == blocked) {
    _mm_storeu_ps(&p[0].re, v.r);
    _mm_storeu_ps(&p[2].re, v.i);
  } else {
    _mm_storeu_ps(&p[0].re, _mm_unpacklo_ps(v.r, v.i));
    _mm_storeu_ps(&p[2].re, _mm_unpackhi_ps(v.r, v.i));
  }
}
inline Quad twiddles4(const float* re, const float* im) { return {_mm_loadu_ps(re), _mm_loadu_ps(im)}; }

inline Quad operator+(Quad a, Quad b) { return {_mm_add_ps(a.r, b.r), _mm_add_ps(a.i, b.i)}; }
inline Quad operator-(Quad a, Quad b) { return {_mm_sub_ps(a.r, b.r), _mm_sub_ps(a.i, b.i)}; }
// (ar*br - ai*bi, ar*bi + ai*br), the scalar formula lane by lane.
inline Quad operator*(Quad a, Quad b) {
  return {_mm_sub_ps(_mm_mul_ps(a.r, b.r), _mm_mul_ps(a.i, b.i)),
          _mm_add_ps(_mm_mul_ps(a.r, b.i), _mm_mul_ps(a.i, b.r))};
}

template <int Shuffle>
inline Quad lanes(Quad a) {
  return {_mm_shuffle_ps(a.r, a.r, Shuffle), _mm_shuffle_ps(a.i, a.i, Shuffle)};
}
inline Quad flip(Quad a, __m128 sign) { return {_mm_xor_ps(a.r, sign), _mm_xor_ps(a.i, sign)}; }
// Lanes where `mask` is set from `b`, the others from `a`.
inline Quad blend(Quad a, Quad b, __m128 mask) {
  return {_mm_or_ps(_mm_andnot_ps(mask, a.r), _mm_and_ps(mask, b.r)),
          _mm_or_ps(_mm_andnot_ps(mask, a.i), _mm_and_ps(mask, b.i))};
}

inline __m128 lane_mask(bool l0, bool l1, bool l2, bool l3) {
  return _mm_castsi128_ps(_mm_set_epi32(l3 ? -1 : 0, l2 ? -1 : 0, l1 ? -1 : 0, l0 ? -1 : 0));
}
// The sign bit in the chosen lanes: x + (y ^ sign) is x - y there, the same IEEE operation.
inline __m128 sign_mask(bool l0, bool l1, bool l2, bool l3) {
  return _mm_and_ps(lane_mask(l0, l1, l2, l3), _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN)));
}

// Within one Quad (u0, u1, u2, u3): the pair stage (u0 + u1, u0 - u1, u2 + u3, u2 - u3).
inline Quad pair_stage(Quad u) {
  return lanes<_MM_SHUFFLE(2, 2, 0, 0)>(u) + flip(lanes<_MM_SHUFFLE(3, 3, 1, 1)>(u), sign_mask(false, true, false, true));
}
// Within one Quad: (u0 + u2, u1 + u3, u0 - u2, u1 - u3).
inline Quad sums_and_differences_of_halves(Quad u) {
  return lanes<_MM_SHUFFLE(1, 0, 1, 0)>(u) + flip(lanes<_MM_SHUFFLE(3, 2, 3, 2)>(u), sign_mask(false, false, true, true));
}
// The span-2 twiddles in lanes 2 and 3, where the differences sit.
inline Quad span2_twiddles(const TransformTables& t) {
  const float* re = t.stage_re(2);
  const float* im = t.stage_im(2);
  return {_mm_set_ps(re[1], re[0], 1.0f, 1.0f), _mm_set_ps(im[1], im[0], 0.0f, 0.0f)};
}

// ---- forward (decimation in frequency) ----

// Stages of span h and h/2 over groups of 2h values (h/2 >= 4).
template <Layout In, Layout Out>
void dif_two_stages(Complex* x, size_t count, size_t h, const TransformTables& t) {
  const size_t q = h / 2;
  const float *hr = t.stage_re(h), *hi = t.stage_im(h), *qr = t.stage_re(q), *qi = t.stage_im(q);
  for (Complex* g = x; g != x + count; g += 2 * h) {
    for (size_t j = 0; j < q; j += 4) {
      const Quad a = load4<In>(g + j), b = load4<In>(g + j + q), c = load4<In>(g + j + h),
                 d = load4<In>(g + j + h + q);
      const Quad a1 = a + c, c1 = (a - c) * twiddles4(hr + j, hi + j);
      const Quad b1 = b + d, d1 = (b - d) * twiddles4(hr + j + q, hi + j + q);
      const Quad wq = twiddles4(qr + j, qi + j);
      store4<Out>(g + j, a1 + b1);
      store4<Out>(g + j + q, (a1 - b1) * wq);
      store4<Out>(g + j + h, c1 + d1);
      store4<Out>(g + j + h + q, (c1 - d1) * wq);
    }
  }
}

// The stage of span 2 and the final pair stage on one Quad.
inline Quad dif_span2_and_pairs(Quad u, Quad w2, __m128 upper) {
  const Quad s = sums_and_differences_of_halves(u);
  return pair_stage(blend(s, s * w2, upper));
}

// Spans 2 and 1 on groups of four values.
template <Layout In>
void dif_last_two_stages(Complex* x, size_t count, const TransformTables& t) {
  const Quad w2 = span2_twiddles(t);
  const __m128 upper = lane_mask(false, false, true, true);
  for (size_t i = 0; i < count; i += 4)
    store4<interleaved>(x + i, dif_span2_and_pairs(load4<In>(x + i), w2, upper));
}

// Spans 4, 2 and 1 on groups of eight values.
template <Layout In>
void dif_last_three_stages(Complex* x, size_t count, const TransformTables& t) {
  const Quad w4 = twiddles4(t.stage_re(4), t.stage_im(4));
  const Quad w2 = span2_twiddles(t);
  const __m128 upper = lane_mask(false, false, true, true);
  for (size_t i = 0; i < count; i += 8) {
    const Quad a = load4<In>(x + i), b = load4<In>(x + i + 4);
    store4<interleaved>(x + i, dif_span2_and_pairs(a + b, w2, upper));
    store4<interleaved>(x + i + 4, dif_span2_and_pairs((a - b) * w4, w2, upper));
  }
}

void dif_pair_stage(Complex* x) {
  const Complex a = x[0], b = x[1];
  x[0] = {a.re + b.re, a.im + b.im};
  x[1] = {a.re - b.re, a.im - b.im};
}

// The last stages of a block, from span h (4 or 2) down to the pair stage; they leave the
// values interleaved.
template <Layout In>
void dif_last_stages(Complex* x, size_t m, size_t h, const TransformTables& t) {
  if (h == 4)
    dif_last_three_stages<In>(x, m, t);
  else
    dif_last_two_stages<In>(x, m, t);
}

// All stages of a block of m values, from span m/2 down to the pair stage.
template <Layout In>
void dif_block(Complex* x, size_t m, const TransformTables& t) {
  if (m == 2) {
    dif_pair_stage(x);
    return;
  }
  size_t h = m / 2;
  if (h < 8) {
    dif_last_stages<In>(x, m, h, t);
    return;
  }
  dif_two_stages<In, blocked>(x, m, h, t);
  for (h /= 4; h >= 8; h /= 4) dif_two_stages<blocked, blocked>(x, m, h, t);
  dif_last_stages<blocked>(x, m, h, t);
}

template <Layout In>
void dif_recursive(Complex* x, size_t m, const TransformTables& t) {
  if (m <= kCacheBlock) {
    dif_block<In>(x, m, t);
    return;
  }
  dif_two_stages<In, blocked>(x, m, m / 2, t);
  const size_t quarter = m / 4;
  for (size_t i = 0; i < 4; ++i) dif_recursive<blocked>(x + i * quarter, quarter, t);
}

// ---- inverse (decimation in time) ----

// The pair stage and the stage of span 2 on one Quad.
inline Quad dit_pairs_and_span2(Quad u, Quad w2) {
  const Quad p = pair_stage(u);
  const Quad products = lanes<_MM_SHUFFLE(3, 2, 3, 2)>(p * w2);
  return lanes<_MM_SHUFFLE(1, 0, 1, 0)>(p) + flip(products, sign_mask(false, false, true, true));
}

// Spans 1 and 2 on groups of four values.
template <Layout Out>
void dit_first_two_stages(Complex* x, size_t count, const TransformTables& t) {
  const Quad w2 = span2_twiddles(t);
  for (size_t i = 0; i < count; i += 4) store4<Out>(x + i, dit_pairs_and_span2(load4<interleaved>(x + i), w2));
}

// Spans 1, 2 and 4 on groups of eight values.
template <Layout Out>
void dit_first_three_stages(Complex* x, size_t count, const TransformTables& t) {
  const Quad w2 = span2_twiddles(t);
  const Quad w4 = twiddles4(t.stage_re(4), t.stage_im(4));
  for (size_t i = 0; i < count; i += 8) {
    const Quad a = dit_pairs_and_span2(load4<interleaved>(x + i), w2);
    const Quad tb = dit_pairs_and_span2(load4<interleaved>(x + i + 4), w2) * w4;
    store4<Out>(x + i + 4, a - tb);
    store4<Out>(x + i, a + tb);
  }
}

// Stages of span h and 2h over groups of 4h values (h >= 4).
template <Layout In, Layout Out>
void dit_two_stages(Complex* x, size_t count, size_t h, const TransformTables& t) {
  const float *hr = t.stage_re(h), *hi = t.stage_im(h), *dr = t.stage_re(2 * h), *di = t.stage_im(2 * h);
  for (Complex* g = x; g != x + count; g += 4 * h) {
    for (size_t j = 0; j < h; j += 4) {
      const Quad a = load4<In>(g + j), b = load4<In>(g + j + h), c = load4<In>(g + j + 2 * h),
                 d = load4<In>(g + j + 3 * h);
      const Quad wj = twiddles4(hr + j, hi + j);
      const Quad tb = b * wj;
      const Quad b1 = a - tb, a1 = a + tb;
      const Quad td = d * wj;
      const Quad d1 = c - td, c1 = c + td;
      const Quad tc = c1 * twiddles4(dr + j, di + j);
      store4<Out>(g + j + 2 * h, a1 - tc);
      store4<Out>(g + j, a1 + tc);
      const Quad t2 = d1 * twiddles4(dr + j + h, di + j + h);
      store4<Out>(g + j + 3 * h, b1 - t2);
      store4<Out>(g + j + h, b1 + t2);
    }
  }
}

// All stages of a block of m values, from the pair stage up to span m/2. The first pass reads the
// interleaved values.
template <Layout Out>
void dit_block(Complex* x, size_t m, const TransformTables& t) {
  if (m == 2) {
    dif_pair_stage(x);  // the pair stage is the same in both directions
    return;
  }
  size_t stages = 0;
  for (size_t s = m; s > 1; s /= 2) ++stages;
  // An odd number of stages starts with three in one pass, so the rest pair up.
  const size_t first = stages % 2 == 1 ? 3 : 2;
  const bool alone = stages == first;
  if (first == 3)
    alone ? dit_first_three_stages<Out>(x, m, t) : dit_first_three_stages<blocked>(x, m, t);
  else
    alone ? dit_first_two_stages<Out>(x, m, t) : dit_first_two_stages<blocked>(x, m, t);
  if (alone) return;
  size_t h = size_t{1} << first;
  for (; 4 * h < m; h *= 4) dit_two_stages<blocked, blocked>(x, m, h, t);
  dit_two_stages<blocked, Out>(x, m, h, t);
}

template <Layout Out>
void dit_recursive(Complex* x, size_t m, const TransformTables& t) {
  if (m <= kCacheBlock) {
    dit_block<Out>(x, m, t);
    return;
  }
  const size_t quarter = m / 4;
  for (size_t i = 0; i < 4; ++i) dit_recursive<blocked>(x + i * quarter, quarter, t);
  dit_two_stages<blocked, Out>(x, m, quarter, t);
}

}  // namespace

ComplexBuffer::ComplexBuffer(size_t count) {
  if (count == 0 || count > SIZE_MAX / sizeof(Complex)) return;
  void* p = ::operator new[](count * sizeof(Complex), kBufferAlignment, std::nothrow);
  if (!p) return;
  data_.reset(static_cast<Complex*>(p));
  for (size_t i = 0; i < count; ++i) data_.get()[i] = Complex{0.0f, 0.0f};
  size_ = count;
}

void ComplexBuffer::Free::operator()(Complex* p) const { ::operator delete[](p, kBufferAlignment); }

bool TransformTables::create(size_t n) {
  n_ = 0;
  re_.reset();
  im_.reset();
  if (n < 2 || (n & (n - 1)) != 0 || n > SIZE_MAX / sizeof(float)) return false;
  std::unique_ptr<float[]> re(new (std::nothrow) float[n]());
  std::unique_ptr<float[]> im(new (std::nothrow) float[n]());
  if (!re || !im) return false;
  const double size = static_cast<double>(n);
  for (size_t h = 1; h < n; h *= 2) {
    const size_t step = n / (2 * h);
    for (size_t j = 0; j < h; ++j) {
      const double k = static_cast<double>(j * step);
      re[h + j] = static_cast<float>(std::cos(k / size * 6.283185307));
      im[h + j] = static_cast<float>(std::sin(k / size * -6.283185307));
    }
  }
  re_ = std::move(re);
  im_ = std::move(im);
  n_ = n;
  return true;
}

void forward_transform(Complex* x, const TransformTables& tables) {
  dif_recursive<interleaved>(x, tables.size(), tables);
}

void inverse_transform(Complex* x, const TransformTables& tables) {
  dit_recursive<interleaved>(x, tables.size(), tables);
}
