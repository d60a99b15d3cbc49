#include "output_stage.h"

#include <cmath>
#include <emmintrin.h>

float output_gain(int32_t q_gain) {
  return static_cast<float>(std::pow(10.0, (q_gain * 3.0 / 1024.0 - 36.0) / 20.0));
}

// One conversion instruction rounding to nearest, ties to even (the default SSE mode). Values
// far outside 16 bits (and NaN from a runaway reverb) are pinned first so the conversion never
// sees a number it cannot represent.
inline int16_t OutputStage::quantize(float v, int& clips) {
  if (!(v > -65536.0f)) v = -65536.0f;
  if (v > 65536.0f) v = 65536.0f;
  const int i = _mm_cvtss_si32(_mm_set_ss(v));
  if (i > 32767) {
    ++clips;
    return 32767;
  }
  if (i < -32768) {
    ++clips;
    return -32768;
  }
  return static_cast<int16_t>(i);
}

int OutputStage::write_stereo(const float* left, const float* right, int16_t* out, int frames) {
  int clips = 0;
  if (dither_) {
    for (int i = 0; i < frames; ++i) {
      float l = left[i] * gain_;
      l = static_cast<float>(l + generator_.next());
      float r = right[i] * gain_;
      r = static_cast<float>(r + generator_.next());
      out[2 * i] = quantize(l, clips);
      out[2 * i + 1] = quantize(r, clips);
    }
  } else {
    for (int i = 0; i < frames; ++i) {
      out[2 * i] = quantize(left[i] * gain_, clips);
      out[2 * i + 1] = quantize(right[i] * gain_, clips);
    }
  }
  return clips;
}

int OutputStage::write_mono(const float* left, const float* right, int16_t* out, int frames) {
  int clips = 0;
  for (int i = 0; i < frames; ++i) {
    float v = (left[i] + right[i]) * gain_;
    if (dither_) v = static_cast<float>(v + generator_.next());
    out[i] = quantize(v, clips);
  }
  return clips;
}
