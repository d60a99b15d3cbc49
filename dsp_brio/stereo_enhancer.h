#pragma once
// Stereo width: each channel gets k times the other one added.
#include <cstdint>

// k = (1024 - SEAmount) / 1024, never below -0.999: 1024 leaves the image alone, 0 sums the
// channels, 2048 removes the centre.
double stereo_coefficient(int32_t se_amount);

void enhance_stereo(float* left, float* right, int frames, double k);
