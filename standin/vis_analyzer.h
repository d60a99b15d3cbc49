#pragma once
// What a visualization plug-in gets to see of the music: 576 spectrum magnitudes and 576
// waveform bytes per channel, computed from the audio playing at that moment.
//
// Spectrum: the last kVisFftSize frames of each channel, Hann-windowed, through one complex
// FFT that carries the left channel as the real and the right as the imaginary part (the two
// real spectra are separated afterwards). Bin b of the 576 covers the frequencies around
// b x (sample rate / 2) / 575, so bin 0 is DC and bin 575 the Nyquist frequency; its value is
// the largest FFT magnitude in that band, scaled by spectrum_level().
// Waveform: the last 576 frames, each sample's high byte (a signed 8-bit value in a byte).
#include <complex>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/suite_mutex.h"

constexpr int kVisBins = 576;
constexpr int kVisFftSize = 2048;

// Level scaling, the one place it is decided: linear in amplitude, where `amplitude` is the
// band's magnitude relative to a full-scale sine (1.0). A sine at a quarter of full scale
// (-12 dBFS) reaches 255; quieter parts fall linearly (-18 dBFS about 128, -40 dBFS about 10).
// Linear values are what the analyzers expect: they shape levels with their own tables.
constexpr float kSpectrumGain = 4.0f;
uint8_t spectrum_level(float amplitude);

class VisAnalyzer {
 public:
  VisAnalyzer();
  // `left` and `right` hold kVisFftSize samples each (oldest first) in 16-bit units.
  void analyze(const float* left, const float* right, uint8_t spectrum[2][kVisBins], uint8_t waveform[2][kVisBins]);

 private:
  std::vector<float> window_;
  std::vector<std::complex<float>> twiddle_;
  std::vector<int> bit_reverse_;
  std::vector<int> band_lo_, band_hi_;  // FFT bins of each of the 576 bands (inclusive)
  std::vector<std::complex<float>> z_;
  std::vector<float> mag_left_, mag_right_;
};

// The processed audio of the last moments, by stream frame number, so the visualization can
// take the frames that are playing now. Written by the playback thread, read by the
// visualization thread; one small lock, held only for a copy.
class AudioHistory {
 public:
  explicit AudioHistory(int capacity_frames);
  // Empties the history; the next frame written is `start_frame`.
  void reset(int64_t start_frame);
  // Appends interleaved 16-bit frames (1 or 2 channels; mono fills both sides).
  void write(const int16_t* samples, int frames, int channels);
  // The `count` frames before `end_frame` into left/right; frames not held read as 0.
  void read(int64_t end_frame, int count, float* left, float* right) const;
  int64_t end_frame() const;

 private:
  mutable suite::Mutex lock_;
  std::vector<int16_t> left_, right_;
  int64_t start_ = 0, end_ = 0;  // frames held: [start_, end_)
};
