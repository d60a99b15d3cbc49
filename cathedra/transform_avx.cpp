// The transform passes for AVX: eight complex values per pair of 256-bit registers. This file
// alone is compiled for AVX; the passes run only after the processor said it has it.
#include <immintrin.h>

#include <cstdint>

#include "transform.h"
#include "transform_passes.h"

namespace {

struct Avx {
  static constexpr size_t L = 8;
  using R = __m256;
  using Q = Vec<Avx>;
  static R add(R a, R b) { return _mm256_add_ps(a, b); }
  static R sub(R a, R b) { return _mm256_sub_ps(a, b); }
  static R mul(R a, R b) { return _mm256_mul_ps(a, b); }
  static R loadu(const float* p) { return _mm256_loadu_ps(p); }
  static void storeu(float* p, R v) { _mm256_storeu_ps(p, v); }

  // (r0 i0 r1 i1 | r2 i2 r3 i3), (r4 i4 r5 i5 | r6 i6 r7 i7) <-> (r0 ... r7), (i0 ... i7).
  static Q load_interleaved(const Complex* p) {
    const R a = _mm256_loadu_ps(&p[0].re), b = _mm256_loadu_ps(&p[4].re);
    const R lo = _mm256_permute2f128_ps(a, b, 0x20), hi = _mm256_permute2f128_ps(a, b, 0x31);
    return {_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)), _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))};
  }
  static void store_interleaved(Complex* p, Q v) {
    const R lo = _mm256_unpacklo_ps(v.r, v.i), hi = _mm256_unpackhi_ps(v.r, v.i);
    _mm256_storeu_ps(&p[0].re, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(&p[4].re, _mm256_permute2f128_ps(lo, hi, 0x31));
  }

  // A shuffle applied to each 128-bit half alike.
  template <int Shuffle>
  static Q lanes(Q a) {
    return {_mm256_shuffle_ps(a.r, a.r, Shuffle), _mm256_shuffle_ps(a.i, a.i, Shuffle)};
  }
  // Both halves set to the lower (Half = 0x00) or the upper (0x11) half.
  template <int Half>
  static Q spread(Q a) {
    return {_mm256_permute2f128_ps(a.r, a.r, Half), _mm256_permute2f128_ps(a.i, a.i, Half)};
  }
  static Q flip(Q a, R sign) { return {_mm256_xor_ps(a.r, sign), _mm256_xor_ps(a.i, sign)}; }
  static Q blend(Q a, Q b, R mask) { return {_mm256_blendv_ps(a.r, b.r, mask), _mm256_blendv_ps(a.i, b.i, mask)}; }
  static R lane_mask(unsigned bits) {
    auto m = [bits](int lane) { return (bits >> lane) & 1 ? -1 : 0; };
    return _mm256_castsi256_ps(_mm256_set_epi32(m(7), m(6), m(5), m(4), m(3), m(2), m(1), m(0)));
  }
  // The sign bit in the chosen lanes: x + (y ^ sign) is x - y there, the same IEEE operation.
  static R sign_mask(unsigned bits) { return _mm256_and_ps(lane_mask(bits), _mm256_set1_ps(-0.0f)); }

  // In each half: (u0 + u1, u0 - u1, u2 + u3, u2 - u3).
  static Q pairs(Q u) {
    return lanes<_MM_SHUFFLE(2, 2, 0, 0)>(u) + flip(lanes<_MM_SHUFFLE(3, 3, 1, 1)>(u), sign_mask(0b10101010));
  }
  // In each half: (u0 + u2, u1 + u3, u0 - u2, u1 - u3).
  static Q halves(Q u) {
    return lanes<_MM_SHUFFLE(1, 0, 1, 0)>(u) + flip(lanes<_MM_SHUFFLE(3, 2, 3, 2)>(u), sign_mask(0b11001100));
  }

  // The span-2 twiddles in lanes 2, 3 of each half and the span-4 twiddles in the upper half,
  // where the differences sit.
  struct Edge {
    Q w2, w4;
  };
  static Edge edge(const TransformTables& t) {
    const float *r2 = t.stage_re(2), *i2 = t.stage_im(2), *r4 = t.stage_re(4), *i4 = t.stage_im(4);
    return {{_mm256_set_ps(r2[1], r2[0], 1.0f, 1.0f, r2[1], r2[0], 1.0f, 1.0f),
             _mm256_set_ps(i2[1], i2[0], 0.0f, 0.0f, i2[1], i2[0], 0.0f, 0.0f)},
            {_mm256_set_ps(r4[3], r4[2], r4[1], r4[0], 1.0f, 1.0f, 1.0f, 1.0f),
             _mm256_set_ps(i4[3], i4[2], i4[1], i4[0], 0.0f, 0.0f, 0.0f, 0.0f)}};
  }
  // Span 4, span 2, then the pair stage.
  static Q dif_edge(Q u, const Edge& e) {
    const Q s4 = spread<0x00>(u) + flip(spread<0x11>(u), sign_mask(0b11110000));
    const Q a = blend(s4, s4 * e.w4, lane_mask(0b11110000));
    const Q s2 = halves(a);
    return pairs(blend(s2, s2 * e.w2, lane_mask(0b11001100)));
  }
  // The pair stage, span 2, then span 4.
  static Q dit_edge(Q u, const Edge& e) {
    const Q p = pairs(u);
    const Q products = lanes<_MM_SHUFFLE(3, 2, 3, 2)>(p * e.w2);
    const Q s2 = lanes<_MM_SHUFFLE(1, 0, 1, 0)>(p) + flip(products, sign_mask(0b11001100));
    return spread<0x00>(s2) + flip(spread<0x11>(s2 * e.w4), sign_mask(0b11110000));
  }
};

}  // namespace

void forward_transform_avx(Complex* x, const TransformTables& tables) { Passes<Avx>::forward(x, tables); }
void inverse_transform_avx(Complex* x, const TransformTables& tables) { Passes<Avx>::inverse(x, tables); }
