#pragma once
// The passes of the transform pair, written once for any register width. Included by one source
// file per instruction set, each of which supplies a register type V (below) and instantiates the
// passes for it; everything here has internal linkage, so code compiled for a wider instruction
// set never stands in for the baseline one.
//
// V provides:
//   L                          complex values per pair of registers (a power of two, >= 4)
//   R                          the register type; add, sub, mul, bxor, select(mask, a, b), loadu, storeu
//   load_interleaved(p), store_interleaved(p, Vec)   L values in the buffers' (re, im) layout
//   Edge, edge(tables)         constants of the stages inside one Vec (spans L/2 ... 1)
//   dif_edge(Vec, Edge)        those stages of the forward transform, largest span first
//   dit_edge(Vec, Edge)        those stages of the inverse transform, pair stage first
//
// Between its first and its last pass a transform keeps the buffer in a blocked layout: each run
// of L complex values is stored as its L real parts, then its L imaginary parts, exactly as a Vec
// holds them. Only the first pass reads and the last pass writes the interleaved layout.
//
// Every value goes through the same float operations in the same order as in the plain
// stage-by-stage loops, whatever V is, so the results are bit for bit the same.
#include <cstddef>

#include "transform.h"

namespace {

// Sub-transforms up to this many values (32 KiB) are finished stage by stage while they sit in
// the first-level cache; larger ones take their two outer stages in one pass and recurse.
constexpr size_t kCacheBlock = 4096;

enum Layout : bool { blocked = false, interleaved = true };

template <class V>
struct Vec {
  typename V::R r, i;
};

template <class V>
inline Vec<V> operator+(Vec<V> a, Vec<V> b) {
  return {V::add(a.r, b.r), V::add(a.i, b.i)};
}
template <class V>
inline Vec<V> operator-(Vec<V> a, Vec<V> b) {
  return {V::sub(a.r, b.r), V::sub(a.i, b.i)};
}
// (ar*br - ai*bi, ar*bi + ai*br), the scalar formula lane by lane.
template <class V>
inline Vec<V> operator*(Vec<V> a, Vec<V> b) {
  return {V::sub(V::mul(a.r, b.r), V::mul(a.i, b.i)), V::add(V::mul(a.r, b.i), V::mul(a.i, b.r))};
}

template <class V>
struct Passes {
  using Q = Vec<V>;
  static constexpr size_t L = V::L;

  template <Layout In>
  static Q load(const Complex* p) {
    if constexpr (In == blocked) return {V::loadu(&p[0].re), V::loadu(&p[L / 2].re)};
    return V::load_interleaved(p);
  }
  template <Layout Out>
  static void store(Complex* p, Q v) {
    if constexpr (Out == blocked) {
      V::storeu(&p[0].re, v.r);
      V::storeu(&p[L / 2].re, v.i);
    } else {
      V::store_interleaved(p, v);
    }
  }
  // Twiddles j ... j + L - 1 of the stage of span h.
  static Q twiddles(const TransformTables& t, size_t h, size_t j) {
    return {V::loadu(t.stage_re(h) + j), V::loadu(t.stage_im(h) + j)};
  }

  static void pair_stage(Complex* x) {
    const Complex a = x[0], b = x[1];
    x[0] = {a.re + b.re, a.im + b.im};
    x[1] = {a.re - b.re, a.im - b.im};
  }

  // ---- forward (decimation in frequency) ----

  // Stages of span h and h/2 over groups of 2h values (h/2 >= L).
  template <Layout In, Layout Out>
  static void dif_two_stages(Complex* x, size_t count, size_t h, const TransformTables& t) {
    const size_t q = h / 2;
    for (Complex* g = x; g != x + count; g += 2 * h) {
      for (size_t j = 0; j < q; j += L) {
        const Q a = load<In>(g + j), b = load<In>(g + j + q), c = load<In>(g + j + h), d = load<In>(g + j + h + q);
        const Q a1 = a + c, c1 = (a - c) * twiddles(t, h, j);
        const Q b1 = b + d, d1 = (b - d) * twiddles(t, h, j + q);
        const Q wq = twiddles(t, q, j);
        store<Out>(g + j, a1 + b1);
        store<Out>(g + j + q, (a1 - b1) * wq);
        store<Out>(g + j + h, c1 + d1);
        store<Out>(g + j + h + q, (c1 - d1) * wq);
      }
    }
  }

  // The last stages of a block, from span h (L or L/2) down to the pair stage; they leave the
  // values interleaved.
  template <Layout In>
  static void dif_last_stages(Complex* x, size_t m, size_t h, const TransformTables& t) {
    const typename V::Edge e = V::edge(t);
    if (h == L) {
      const Q w = twiddles(t, L, 0);
      for (size_t i = 0; i < m; i += 2 * L) {
        const Q a = load<In>(x + i), b = load<In>(x + i + L);
        store<interleaved>(x + i, V::dif_edge(a + b, e));
        store<interleaved>(x + i + L, V::dif_edge((a - b) * w, e));
      }
    } else {
      for (size_t i = 0; i < m; i += L) store<interleaved>(x + i, V::dif_edge(load<In>(x + i), e));
    }
  }

  // All stages of a block of m >= L values, from span m/2 down to the pair stage.
  template <Layout In>
  static void dif_block(Complex* x, size_t m, const TransformTables& t) {
    size_t h = m / 2;
    if (h < 2 * L) {
      dif_last_stages<In>(x, m, h, t);
      return;
    }
    dif_two_stages<In, blocked>(x, m, h, t);
    for (h /= 4; h >= 2 * L; h /= 4) dif_two_stages<blocked, blocked>(x, m, h, t);
    dif_last_stages<blocked>(x, m, h, t);
  }

  template <Layout In>
  static void dif_recursive(Complex* x, size_t m, const TransformTables& t) {
    if (m <= kCacheBlock) {
      dif_block<In>(x, m, t);
      return;
    }
    dif_two_stages<In, blocked>(x, m, m / 2, t);
    const size_t quarter = m / 4;
    for (size_t i = 0; i < 4; ++i) dif_recursive<blocked>(x + i * quarter, quarter, t);
  }

  // ---- inverse (decimation in time) ----

  // The first stages of a block: those inside one Vec, and with `one_more` the stage of span L.
  template <Layout Out>
  static void dit_first_stages(Complex* x, size_t count, bool one_more, const TransformTables& t) {
    const typename V::Edge e = V::edge(t);
    if (!one_more) {
      for (size_t i = 0; i < count; i += L) store<Out>(x + i, V::dit_edge(load<interleaved>(x + i), e));
      return;
    }
    const Q w = twiddles(t, L, 0);
    for (size_t i = 0; i < count; i += 2 * L) {
      const Q a = V::dit_edge(load<interleaved>(x + i), e);
      const Q tb = V::dit_edge(load<interleaved>(x + i + L), e) * w;
      store<Out>(x + i + L, a - tb);
      store<Out>(x + i, a + tb);
    }
  }

  // Stages of span h and 2h over groups of 4h values (h >= L).
  template <Layout In, Layout Out>
  static void dit_two_stages(Complex* x, size_t count, size_t h, const TransformTables& t) {
    for (Complex* g = x; g != x + count; g += 4 * h) {
      for (size_t j = 0; j < h; j += L) {
        const Q a = load<In>(g + j), b = load<In>(g + j + h), c = load<In>(g + j + 2 * h), d = load<In>(g + j + 3 * h);
        const Q wj = twiddles(t, h, j);
        const Q tb = b * wj;
        const Q b1 = a - tb, a1 = a + tb;
        const Q td = d * wj;
        const Q d1 = c - td, c1 = c + td;
        const Q tc = c1 * twiddles(t, 2 * h, j);
        store<Out>(g + j + 2 * h, a1 - tc);
        store<Out>(g + j, a1 + tc);
        const Q t2 = d1 * twiddles(t, 2 * h, j + h);
        store<Out>(g + j + 3 * h, b1 - t2);
        store<Out>(g + j + h, b1 + t2);
      }
    }
  }

  // All stages of a block of m >= L values, from the pair stage up to span m/2. The first pass
  // reads the interleaved values.
  template <Layout Out>
  static void dit_block(Complex* x, size_t m, const TransformTables& t) {
    size_t stages = 0, edge = 0;
    for (size_t s = m; s > 1; s /= 2) ++stages;
    for (size_t s = L; s > 1; s /= 2) ++edge;
    // An odd number of stages beyond the edge takes one more in the first pass, so the rest pair up.
    const bool one_more = (stages - edge) % 2 == 1;
    const size_t first = edge + (one_more ? 1 : 0);
    if (stages == first) {
      dit_first_stages<Out>(x, m, one_more, t);
      return;
    }
    dit_first_stages<blocked>(x, m, one_more, t);
    size_t h = size_t{1} << first;
    for (; 4 * h < m; h *= 4) dit_two_stages<blocked, blocked>(x, m, h, t);
    dit_two_stages<blocked, Out>(x, m, h, t);
  }

  template <Layout Out>
  static void dit_recursive(Complex* x, size_t m, const TransformTables& t) {
    if (m <= kCacheBlock) {
      dit_block<Out>(x, m, t);
      return;
    }
    const size_t quarter = m / 4;
    for (size_t i = 0; i < 4; ++i) dit_recursive<blocked>(x + i * quarter, quarter, t);
    dit_two_stages<blocked, Out>(x, m, quarter, t);
  }

  // In place on N = tables.size() values; N >= L.
  static void forward(Complex* x, const TransformTables& t) { dif_recursive<interleaved>(x, t.size(), t); }
  static void inverse(Complex* x, const TransformTables& t) { dit_recursive<interleaved>(x, t.size(), t); }
};

}  // namespace
