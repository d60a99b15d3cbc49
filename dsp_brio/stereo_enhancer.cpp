/*
 * Mixes two channels into each other in place.
 */
#include "stereo_enhancer.h"

double stereo_coefficient(int32_t se_amount) {
  const double k = (1024.0 - se_amount) / 1024.0;
  return k < -0.999 ? -0.999 : k;
}

void enhance_stereo(float* __restrict left, float* __restrict right, int frames, double k) {
  for (int i = 0; i < frames; ++i) {
    // Both inputs are copied first, so the right sum uses the unmodified left.
    const float l = left[i], r = right[i];
    left[i] = static_cast<float>(l + k * r);
    right[i] = static_cast<float>(r + k * l);
  }
}
