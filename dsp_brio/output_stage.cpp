#include "output_stage.h"

#include <cmath>
#include <emmintrin.h>

float output_gain(int32_t q_gain) {
  return static_cast<float>(std::pow(10.0, (q_gain * 3.0 / 1024.0 - 36.0) / 20.0));
}

namespace {

constexpr int kMaxSamples = 128;  // one slice of 64 stereo frames

// Rounds to nearest, ties to even (the default SSE mode), saturates to 16 bits and counts the
// samples that had to be clipped, four at a time. Values far outside 16 bits (and NaN from a
// runaway reverb, which max() turns into the lower bound) are pinned first so the conversion
// never sees a number it cannot represent.
int quantize(const float* v, int16_t* out, int count) {
  const __m128 lo = _mm_set1_ps(-65536.0f), hi = _mm_set1_ps(65536.0f);
  const __m128i max16 = _mm_set1_epi32(32767), min16 = _mm_set1_epi32(-32768);
  int clips = 0;
  auto convert4 = [&](const float* p) {
    const __m128 x = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), lo), hi);
    const __m128i i = _mm_cvtps_epi32(x);
    const __m128i out_of_range = _mm_or_si128(_mm_cmpgt_epi32(i, max16), _mm_cmplt_epi32(i, min16));
    static const uint8_t kBitsSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    clips += kBitsSet[_mm_movemask_ps(_mm_castsi128_ps(out_of_range))];
    return i;
  };
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m128i a = convert4(v + k), b = convert4(v + k + 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packs_epi32(a, b));
  }
  if (k < count) {
    float rest[8] = {};
    int16_t packed[8];
    for (int j = k; j < count; ++j) rest[j - k] = v[j];
    const __m128i a = convert4(rest), b = convert4(rest + 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(packed), _mm_packs_epi32(a, b));
    for (int j = k; j < count; ++j) out[j] = packed[j - k];
  }
  return clips;
}

}  // namespace

// Dither is drawn per sample in output order (left before right). The states come first, from
// four interleaved copies of the recurrence (each one jumping four draws ahead), so the
// multiplications do not wait on each other; the scaling and adding then run as a separate,
// vectorisable pass.
void OutputStage::add_dither(float* __restrict v, int count) {
  int32_t states[kMaxSamples];
  int k = 0;
  for (; k < count && k < 4; ++k) {
    generator_.next_state();
    states[k] = static_cast<int32_t>(generator_.state());
  }
  for (; k < count; ++k) states[k] = static_cast<int32_t>(DitherGenerator::four_ahead(static_cast<uint32_t>(states[k - 4])));
  if (count > 4) generator_ = DitherGenerator(static_cast<uint32_t>(states[count - 1]));
  for (int i = 0; i < count; ++i) v[i] = static_cast<float>(v[i] + states[i] / 2147483647.0);
}

int OutputStage::write_stereo(const float* __restrict left, const float* __restrict right, int16_t* out,
                              int frames) {
  float v[kMaxSamples];
  for (int i = 0; i < frames; ++i) {
    v[2 * i] = left[i] * gain_;
    v[2 * i + 1] = right[i] * gain_;
  }
  if (dither_) add_dither(v, 2 * frames);
  return quantize(v, out, 2 * frames);
}

int OutputStage::write_mono(const float* __restrict left, const float* __restrict right, int16_t* out,
                            int frames) {
  float v[kMaxSamples];
  for (int i = 0; i < frames; ++i) v[i] = (left[i] + right[i]) * gain_;
  if (dither_) add_dither(v, frames);
  return quantize(v, out, frames);
}
