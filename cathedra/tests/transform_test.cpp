/*
 * Checks the fast complex transforms in two ways: bit for bit against plain stage-by-stage loops,
 * and within a tolerance against a DFT summed directly. The forward transform takes natural order
 * to bit-reversed order and the inverse takes bit-reversed order to natural, so no reordering is
 * needed between them. Both use the twiddles exp(-2*pi*i*k/n) and neither scales, which is why a
 * round trip needs conjugation and yields n times the values.
 */
#include "cathedra/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Dcomplex = std::complex<double>;

// Bit-identical results depend on how each operation rounds, so the way these products and sums
// are formed is part of the reference.
Complex mul(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }

// The transforms as the design states them, stage after stage over the whole buffer, with the
// flat table of N/2 twiddles.
std::vector<Complex> flat_twiddles(size_t n) {
  // Angles are computed in double and rounded to float once. The digits of the constant count too,
  // since more of them could change low bits. For n = 8, entry 2 is about (0, -1).
  std::vector<Complex> t(n / 2);
  for (size_t k = 0; k < n / 2; ++k)
    t[k] = {static_cast<float>(std::cos(static_cast<double>(k) / static_cast<double>(n) * 6.283185307)),
            static_cast<float>(std::sin(static_cast<double>(k) / static_cast<double>(n) * -6.283185307))};
  return t;
}

void reference_forward(std::vector<Complex>& x) {
  const size_t n = x.size();
  const std::vector<Complex> tw = flat_twiddles(n);
  // The half length h shrinks as the stride g grows: n = 16 gives h = 8, 4, 2 with g = 1, 2, 4, so
  // j * g stays below n/2. For n = 2 the loop does not run.
  for (size_t h = n / 2; h >= 2; h /= 2) {
    const size_t g = n / (2 * h);
    for (size_t p = 0; p < n; p += 2 * h)
      for (size_t j = 0; j < h; ++j) {
        const Complex a = x[p + j], b = x[p + h + j];
        x[p + j] = add(a, b);
        x[p + h + j] = mul(sub(a, b), tw[j * g]);
      }
  }
  // The last stage has h = 1 and a twiddle of 1, so it needs no multiplication.
  for (size_t p = 0; p < n; p += 2) {
    const Complex a = x[p], b = x[p + 1];
    x[p] = add(a, b);
    x[p + 1] = sub(a, b);
  }
}

// Runs the stages in the opposite order to reference_forward(), pairs first, and multiplies before
// the sum and difference instead of after.
void reference_inverse(std::vector<Complex>& x) {
  const size_t n = x.size();
  const std::vector<Complex> tw = flat_twiddles(n);
  for (size_t p = 0; p < n; p += 2) {
    const Complex a = x[p], b = x[p + 1];
    x[p] = add(a, b);
    x[p + 1] = sub(a, b);
  }
  for (size_t h = 2; h <= n / 2; h *= 2) {
    const size_t g = n / (2 * h);
    for (size_t p = 0; p < n; p += 2 * h)
      for (size_t j = 0; j < h; ++j) {
        const Complex t = mul(x[p + h + j], tw[j * g]);
        // The second half is written first because both lines need the old x[p + j].
        x[p + h + j] = sub(x[p + j], t);
        x[p + j] = add(x[p + j], t);
      }
  }
}

// Reverses the low log2(n) bits, with n a power of two: for n = 8, 1 becomes 4 and 3 becomes 6.
size_t bit_reverse(size_t i, size_t n) {
  size_t r = 0;
  for (size_t bit = 1; bit < n; bit <<= 1) r = (r << 1) | ((i & bit) ? 1 : 0);
  return r;
}

std::vector<Dcomplex> direct_dft(const std::vector<Complex>& x) {
  const size_t n = x.size();
  std::vector<Dcomplex> out(n);
  for (size_t k = 0; k < n; ++k) {
    Dcomplex sum = 0;
    // Taking k * t modulo n keeps the angle within one turn, which preserves precision when the
    // product is large.
    for (size_t t = 0; t < n; ++t) sum += Dcomplex(x[t].re, x[t].im) * std::polar(1.0, -2 * M_PI * double(k * t % n) / n);
    out[k] = sum;
  }
  return out;
}

std::vector<Complex> random_values(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-30000.0f, 30000.0f);
  std::vector<Complex> x(n);
  for (Complex& c : x) c = {d(rng), d(rng)};
  return x;
}

using TransformFn = void (*)(Complex*, const TransformTables&);

// `transform(data, tables)` on a copy of `x` in an aligned buffer, with the tables for its size.
template <class F>
std::vector<Complex> run_on_copy(const std::vector<Complex>& x, F&& transform) {
  TransformTables tables;
  EXPECT_TRUE(tables.create(x.size()));
  ComplexBuffer buffer(x.size());
  std::memcpy(buffer.data(), x.data(), x.size() * sizeof(Complex));
  transform(buffer.data(), tables);
  return std::vector<Complex>(buffer.data(), buffer.data() + x.size());
}

// TransformFn picks the overload without a kernel argument, so this runs the default instruction
// set.
std::vector<Complex> run(TransformFn transform, const std::vector<Complex>& x) { return run_on_copy(x, transform); }

// Every instruction set the processor offers, each asked for by name.
std::vector<TransformKernel> kernels() {
  // SSE2 is listed unconditionally; AVX is added after a check, since its instructions would fault
  // on a processor without them.
  std::vector<TransformKernel> k{TransformKernel::sse2};
  if (transform_kernel_available(TransformKernel::avx)) k.push_back(TransformKernel::avx);
  return k;
}

std::vector<Complex> run_with(TransformKernel kernel, bool forward, const std::vector<Complex>& x) {
  return run_on_copy(x, [&](Complex* data, const TransformTables& tables) {
    if (forward)
      forward_transform(data, tables, kernel);
    else
      inverse_transform(data, tables, kernel);
  });
}

void expect_bit_identical(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  ASSERT_EQ(a.size(), b.size());
  size_t differing = 0;
  // memcmp compares representations, so +0 and -0 count as different, which == would miss.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(Complex)) != 0) ++differing;
  EXPECT_EQ(differing, 0u) << "of " << a.size();
}

// Sizes covering every stage pairing, odd and even stage counts, and transforms large enough to
// take the depth-first path more than once.
const size_t kSizes[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144};

// One direction at every size: the default transform and each instruction set against the
// stage-by-stage loops, on values drawn with the seed n + `seed_offset`.
void expect_like_the_loops(bool forward, unsigned seed_offset) {
  for (size_t n : kSizes) {
    SCOPED_TRACE(n);
    const std::vector<Complex> x = random_values(n, static_cast<unsigned>(n) + seed_offset);
    std::vector<Complex> expected = x;
    if (forward)
      reference_forward(expected);
    else
      reference_inverse(expected);
    expect_bit_identical(run(forward ? TransformFn{forward_transform} : TransformFn{inverse_transform}, x), expected);
    for (TransformKernel k : kernels()) {
      SCOPED_TRACE(k == TransformKernel::avx ? "avx" : "sse2");
      expect_bit_identical(run_with(k, forward, x), expected);
    }
  }
}

TEST(Transform, ForwardIsBitIdenticalToTheStageByStageLoops) { expect_like_the_loops(true, 0); }

TEST(Transform, InverseIsBitIdenticalToTheStageByStageLoops) { expect_like_the_loops(false, 1); }

TEST(Transform, TheWidestInstructionSetIsTheDefault) {
  EXPECT_EQ(best_transform_kernel(),
            transform_kernel_available(TransformKernel::avx) ? TransformKernel::avx : TransformKernel::sse2);
  EXPECT_TRUE(transform_kernel_available(TransformKernel::sse2));
}

double tolerance_for(const std::vector<Complex>& x) {
  double energy = 0;
  // The sum of |re| + |im| bounds the size of any DFT output, so the allowed error grows with it:
  // a sum of 60000 allows 0.12 + 0.001.
  for (const Complex& c : x) energy += std::abs(c.re) + std::abs(c.im);
  return energy * 2e-6 + 1e-3;
}

TEST(Transform, ForwardIsTheDftInBitReversedOrder) {
  for (size_t n : {2u, 4u, 8u, 16u, 64u, 512u, 2048u}) {
    SCOPED_TRACE(n);
    const std::vector<Complex> x = random_values(n, 7);
    const std::vector<Dcomplex> dft = direct_dft(x);
    const std::vector<Complex> y = run(forward_transform, x);
    const double tol = tolerance_for(x);
    for (size_t i = 0; i < n; ++i) {
      // For n = 8, y[1] holds frequency 4.
      const Dcomplex want = dft[bit_reverse(i, n)];
      ASSERT_NEAR(y[i].re, want.real(), tol) << i;
      ASSERT_NEAR(y[i].im, want.imag(), tol) << i;
    }
  }
}

TEST(Transform, InverseTakesBitReversedInputToTheDftInNaturalOrder) {
  for (size_t n : {2u, 4u, 8u, 32u, 128u, 1024u, 8192u}) {
    SCOPED_TRACE(n);
    const std::vector<Complex> natural = random_values(n, 11);
    std::vector<Complex> scrambled(n);
    // Bit reversal is its own inverse, so the same function serves to scramble the input here and
    // to look up the output of the forward transform.
    for (size_t i = 0; i < n; ++i) scrambled[i] = natural[bit_reverse(i, n)];
    const std::vector<Dcomplex> dft = direct_dft(natural);
    const std::vector<Complex> y = run(inverse_transform, scrambled);
    const double tol = tolerance_for(natural);
    for (size_t k = 0; k < n; ++k) {
      ASSERT_NEAR(y[k].re, dft[k].real(), tol) << k;
      ASSERT_NEAR(y[k].im, dft[k].imag(), tol) << k;
    }
  }
}

TEST(Transform, ConjugatedRoundTripGivesNTimesTheConjugate) {
  const size_t n = 1 << 16;
  const std::vector<Complex> x = random_values(n, 3);
  std::vector<Complex> y = run(forward_transform, x);
  // Both directions use the same sign in the exponent, so conjugating in between is what undoes
  // the first transform. The result is n * conj(x), hence the minus sign on the imaginary part
  // below.
  for (Complex& c : y) c.im = -c.im;
  y = run(inverse_transform, y);
  for (size_t i = 0; i < n; i += 97) {
    ASSERT_NEAR(y[i].re / n, x[i].re, 0.05) << i;
    ASSERT_NEAR(-y[i].im / n, x[i].im, 0.05) << i;
  }
}

TEST(Transform, TablesRefuseSizesThatAreNotPowersOfTwo) {
  TransformTables t;
  for (size_t n : {0u, 1u, 3u, 6u, 1000u}) EXPECT_FALSE(t.create(n)) << n;
  // The same object accepts a valid size after the refusals.
  EXPECT_TRUE(t.create(8));
  EXPECT_EQ(t.size(), 8u);
}

}  // namespace
