#pragma once
// The audible error of the DSP plug-ins: one block of a 1 kHz full-scale sine replaces the output
// when a sound file cannot be used. Every channel of a frame gets the same sample; the phase
// starts at 0 with each block. A stream without a rate (0 or less) gets silence instead.
#include <cmath>
#include <cstddef>
#include <cstdint>

inline void write_error_tone(int16_t* samples, int frames, int channels, int sample_rate) {
  for (int i = 0; i < frames; ++i) {
    const double phase = sample_rate > 0 ? i / static_cast<double>(sample_rate) * 6283.185307 : 0.0;
    const auto v = static_cast<int16_t>(std::sin(phase) * 32767);
    for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(i) * channels + c] = v;
  }
}
