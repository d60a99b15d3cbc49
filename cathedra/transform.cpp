#include "transform.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "transform_passes.h"

namespace {

constexpr size_t kBufferAlignment = 64;

// Aligned storage of our own: the runtime's aligned operator new calls _aligned_malloc, which the
// msvcrt.dll of Windows 2000 lacks. The block that malloc gave is kept just before the aligned start.
void* allocate_aligned(size_t bytes) {
  constexpr size_t kExtra = kBufferAlignment + sizeof(void*);
  if (bytes > SIZE_MAX - kExtra) return nullptr;
  void* block = std::malloc(bytes + kExtra);
  if (!block) return nullptr;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kExtra) & ~uintptr_t{kBufferAlignment - 1};
  reinterpret_cast<void**>(start)[-1] = block;
  return reinterpret_cast<void*>(start);
}
void free_aligned(void* p) {
  if (p) std::free(static_cast<void**>(p)[-1]);
}

// SSE2: four complex values held split, real parts in one register and imaginary parts in the
// other, so the butterflies need no shuffles.
struct Sse2 {
  static constexpr size_t L = 4;
  using R = __m128;
  using Q = Vec<Sse2>;
  static R add(R a, R b) { return _mm_add_ps(a, b); }
  static R sub(R a, R b) { return _mm_sub_ps(a, b); }
  static R mul(R a, R b) { return _mm_mul_ps(a, b); }
  static R loadu(const float* p) { return _mm_loadu_ps(p); }
  static void storeu(float* p, R v) { _mm_storeu_ps(p, v); }

  static Q load_interleaved(const Complex* p) {
    const R lo = _mm_loadu_ps(&p[0].re), hi = _mm_loadu_ps(&p[2].re);
    return {_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))};
  }
  static void store_interleaved(Complex* p, Q v) {
    _mm_storeu_ps(&p[0].re, _mm_unpacklo_ps(v.r, v.i));
    _mm_storeu_ps(&p[2].re, _mm_unpackhi_ps(v.r, v.i));
  }

  template <int Shuffle>
  static Q lanes(Q a) {
    return {_mm_shuffle_ps(a.r, a.r, Shuffle), _mm_shuffle_ps(a.i, a.i, Shuffle)};
  }
  static Q flip(Q a, R sign) { return {_mm_xor_ps(a.r, sign), _mm_xor_ps(a.i, sign)}; }
  // Lanes where `mask` is set from `b`, the others from `a`.
  static Q blend(Q a, Q b, R mask) {
    return {_mm_or_ps(_mm_andnot_ps(mask, a.r), _mm_and_ps(mask, b.r)),
            _mm_or_ps(_mm_andnot_ps(mask, a.i), _mm_and_ps(mask, b.i))};
  }
  static R lane_mask(bool l0, bool l1, bool l2, bool l3) {
    return _mm_castsi128_ps(_mm_set_epi32(l3 ? -1 : 0, l2 ? -1 : 0, l1 ? -1 : 0, l0 ? -1 : 0));
  }
  // The sign bit in the chosen lanes: x + (y ^ sign) is x - y there, the same IEEE operation.
  static R sign_mask(bool l0, bool l1, bool l2, bool l3) {
    return _mm_and_ps(lane_mask(l0, l1, l2, l3), _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN)));
  }

  // (u0 + u1, u0 - u1, u2 + u3, u2 - u3).
  static Q pairs(Q u) {
    return lanes<_MM_SHUFFLE(2, 2, 0, 0)>(u) + flip(lanes<_MM_SHUFFLE(3, 3, 1, 1)>(u), sign_mask(false, true, false, true));
  }
  // (u0 + u2, u1 + u3, u0 - u2, u1 - u3).
  static Q halves(Q u) {
    return lanes<_MM_SHUFFLE(1, 0, 1, 0)>(u) + flip(lanes<_MM_SHUFFLE(3, 2, 3, 2)>(u), sign_mask(false, false, true, true));
  }

  // The span-2 twiddles in lanes 2 and 3, where the differences sit.
  struct Edge {
    Q w2;
  };
  static Edge edge(const TransformTables& t) {
    const float* re = t.stage_re(2);
    const float* im = t.stage_im(2);
    return {{_mm_set_ps(re[1], re[0], 1.0f, 1.0f), _mm_set_ps(im[1], im[0], 0.0f, 0.0f)}};
  }
  // Span 2, then the pair stage.
  static Q dif_edge(Q u, const Edge& e) {
    const Q s = halves(u);
    return pairs(blend(s, s * e.w2, lane_mask(false, false, true, true)));
  }
  // The pair stage, then span 2.
  static Q dit_edge(Q u, const Edge& e) {
    const Q p = pairs(u);
    const Q products = lanes<_MM_SHUFFLE(3, 2, 3, 2)>(p * e.w2);
    return lanes<_MM_SHUFFLE(1, 0, 1, 0)>(p) + flip(products, sign_mask(false, false, true, true));
  }
};

using Sse2Passes = Passes<Sse2>;

// Transforms of two values are the pair stage alone.
void pair_only(Complex* x) { Sse2Passes::pair_stage(x); }

// The AVX passes serve 64-bit builds only. In the 32-bit DLL they computed the same bits, but the
// plug-in's Wine test crashed in its dialog thread whenever they ran (32-bit Wine under user-mode
// emulation here), so the 32-bit build stays with SSE2 until that is understood.
bool cpu_has_avx() {
#if defined(__GNUC__) && defined(__x86_64__)
  // Also true only when the system saves the wide registers across task switches.
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

}  // namespace

ComplexBuffer::ComplexBuffer(size_t count) {
  if (count == 0 || count > SIZE_MAX / sizeof(Complex)) return;
  void* p = allocate_aligned(count * sizeof(Complex));
  if (!p) return;
  data_.reset(static_cast<Complex*>(p));
  for (size_t i = 0; i < count; ++i) data_.get()[i] = Complex{0.0f, 0.0f};
  size_ = count;
}

void ComplexBuffer::Free::operator()(Complex* p) const { free_aligned(p); }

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

bool transform_kernel_available(TransformKernel kernel) {
  static const bool avx = cpu_has_avx();
  return kernel == TransformKernel::sse2 || avx;
}

TransformKernel best_transform_kernel() {
  return transform_kernel_available(TransformKernel::avx) ? TransformKernel::avx : TransformKernel::sse2;
}

void forward_transform(Complex* x, const TransformTables& tables, TransformKernel kernel) {
  if (tables.size() == 2) return pair_only(x);
  if (kernel == TransformKernel::avx && tables.size() >= kAvxMinimumSize) return forward_transform_avx(x, tables);
  Sse2Passes::forward(x, tables);
}

void inverse_transform(Complex* x, const TransformTables& tables, TransformKernel kernel) {
  if (tables.size() == 2) return pair_only(x);
  if (kernel == TransformKernel::avx && tables.size() >= kAvxMinimumSize) return inverse_transform_avx(x, tables);
  Sse2Passes::inverse(x, tables);
}

void forward_transform(Complex* x, const TransformTables& tables) {
  static const TransformKernel kernel = best_transform_kernel();
  forward_transform(x, tables, kernel);
}

void inverse_transform(Complex* x, const TransformTables& tables) {
  static const TransformKernel kernel = best_transform_kernel();
  inverse_transform(x, tables, kernel);
}
