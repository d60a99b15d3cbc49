/*
 * Builds impulse-response files and input streams, and computes the reverberated output by plain
 * sums that share no transform code with the engine. direct_reverb derives inputs, outputs and
 * scale from the settings, gets each response through response_channel, convolves, adds the dry
 * signal, converts with clamp_trunc and, at half rate, interpolates back to the stream's rate.
 * first_mismatch compares two sample vectors within a tolerance.
 */
#pragma once
// Impulse-response files for the reverb tests, and the reverb computed the slow way: direct
// convolution in the time domain, straight from the definition of each mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cathedra/convolution_engine.h"
#include "common/testing/random_samples.h"
#include "common/testing/wav_builder.h"

namespace cathedra_test {

struct Response {
  uint16_t channels = 1;
  uint32_t rate = 44100;
  std::vector<int16_t> samples;  // interleaved
  size_t frames() const { return samples.size() / channels; }
};

inline Response random_response(uint16_t channels, uint32_t rate, size_t frames, unsigned seed) {
  return Response{channels, rate, random_samples(frames * channels, seed, -20000, 20000)};
}

inline ReverbSettings with(int gain, int mix, int mono_in, int mono_out, int half, int spatial, int low_latency = 0) {
  ReverbSettings s;
  s.gain = gain;
  s.mix = mix;
  s.force_mono_in = mono_in;
  s.force_mono_out = mono_out;
  s.force_half_rate = half;
  s.spatial = spatial;
  s.low_latency = low_latency;
  return s;
}

inline std::string temp_path(const std::string& name) { return testing::TempDir() + "cathedra_" + name; }

// Any bytes, none included, as a file.
inline bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; a failure to flush
  // also gives false.
  return std::fclose(f) == 0 && ok;
}

inline std::string write_response(const std::string& name, const Response& r) {
  const std::string path = temp_path(name);
  // A failed write marks the test as failed but does not stop it: the path is returned all the
  // same.
  EXPECT_TRUE(wavtest::write_file(path, wavtest::wav16(r.channels, r.rate, r.samples)));
  return path;
}

inline std::vector<int16_t> random_stream(size_t frames, int channels, unsigned seed) {
  return random_samples(frames * channels, seed, -9000, 9000);
}

// One channel of a response at the processing rate, as plain sample values (`sum`: left + right).
inline std::vector<double> response_channel(const Response& r, int processing_rate, int channel, bool sum) {
  std::vector<double> stored(r.frames());
  for (size_t f = 0; f < r.frames(); ++f) {
    const int16_t* frame = &r.samples[f * r.channels];
    // Channel 1 of a mono file falls back to its only channel; `sum` reads frame[1] and so needs a
    // stereo file.
    stored[f] = sum ? double(frame[0]) + frame[1] : double(frame[std::min<int>(channel, r.channels - 1)]);
  }
  std::vector<double> out;
  // Only doubling and halving are modelled, so the two rates must be equal or 22050 and 44100.
  // Halving keeps frames 0, 2, 4 and drops an odd last one.
  if (static_cast<int>(r.rate) < processing_rate)
    for (double v : stored) out.insert(out.end(), {v, v});
  else if (static_cast<int>(r.rate) > processing_rate)
    for (size_t f = 0; f < stored.size() / 2; ++f) out.push_back(stored[2 * f]);
  else
    out = stored;
  return out;
}

// Clamping comes before the cast, which must not see a value outside int's range; the cast cuts
// toward zero, so -1.9 becomes -1.
inline int clamp_trunc(double v) { return static_cast<int>(std::clamp(v, -32768.0, 32767.0)); }

struct Expected {
  std::vector<int16_t> samples;
  size_t latency = 0;  // L, in processed frames
};

// The output for `input` (stream frames, interleaved) in the engine's mode, from direct sums.
inline std::vector<int16_t> direct_reverb(const std::vector<int16_t>& input, int channels, int rate,
                                          const ReverbSettings& s, const Response& file1, const Response* file2,
                                          size_t latency) {
  const bool half = s.force_half_rate && rate > 22050;
  const int processing_rate = half ? 22050 : rate;
  const bool mono_out = s.force_mono_out != 0;
  // A mono output forces a mono input. Spatial mode reads x[1] and *file2, so it needs a stereo
  // stream, neither mono flag and a second file.
  const bool mono_in = s.force_mono_in || mono_out;
  const int inputs = mono_in ? 1 : channels;
  const int outputs = mono_out ? 1 : channels;
  const int file1_used = (channels == 1 || mono_out) ? 1 : file1.channels;
  const bool summed = file1_used == 1 && file1.channels == 2;
  // A stereo file used as one channel is summed and halved here: samples 100 and 50 act as 75.
  const double scale = s.gain / 100.0 / 32768.0 * (summed ? 0.5 : 1.0);
  // Rounded to float as in mix_factor_of, so the dry level matches to the last bit.
  const double mix = static_cast<float>(s.mix * 0.01);
  const size_t stream_frames = input.size() / channels;
  const size_t frames = half ? stream_frames / 2 : stream_frames;

  std::vector<std::vector<double>> x(inputs, std::vector<double>(frames));
  for (size_t t = 0; t < frames; ++t) {
    const int16_t* f = &input[(half ? 2 * t : t) * channels];
    // The integer division drops the half toward zero: 3 and -6 give -1.
    if (inputs == 1)
      x[0][t] = channels == 2 ? (f[0] + f[1]) / 2 : f[0];
    else
      for (int c = 0; c < 2; ++c) x[c][t] = f[c];
  }
  auto convolve = [&](const std::vector<double>& in, const std::vector<double>& h, size_t t) {
    double sum = 0;
    // Input before the stream's start counts as silence, hence j <= t.
    for (size_t j = 0; j < h.size() && j <= t; ++j) sum += in[t - j] * h[j];
    return sum;
  };
  const bool spatial = s.spatial != 0;
  // The right output needs its own sum only if its input or response differs from the left's;
  // otherwise the left is copied below.
  const bool right_own = outputs == 2 && (inputs == 2 || file1_used == 2 || spatial);
  std::vector<std::vector<int>> v(2, std::vector<int>(frames, 0));
  for (int o = 0; o < (right_own ? 2 : 1); ++o) {
    std::vector<double> f1 = response_channel(file1, processing_rate, file1_used == 2 ? o : 0, summed);
    std::vector<double> f2 = spatial ? response_channel(*file2, processing_rate, o, false) : std::vector<double>();
    const std::vector<double>& in = x[inputs == 2 ? o : 0];
    // The first `latency` frames stay 0, and the dry signal is delayed along with the reverberated
    // one.
    for (size_t t = latency; t < frames; ++t) {
      const size_t at = t - latency;
      double y = spatial ? (convolve(x[0], f1, at) + convolve(x[1], f2, at)) * scale : convolve(in, f1, at) * scale;
      y += in[at] * mix;
      v[o][t] = clamp_trunc(y);
    }
  }
  if (!right_own) v[1] = v[0];

  // Starting from the input matters at half rate: with 5 stream frames only 4 are overwritten, and
  // the last passes unchanged.
  std::vector<int16_t> out = input;
  int previous[2] = {0, 0};
  for (size_t t = 0; t < frames; ++t) {
    for (int c = 0; c < channels; ++c) {
      const int value = v[c][t];
      if (!half) {
        out[t * channels + c] = static_cast<int16_t>(value);
      } else {
        // Each processed frame yields two: the midpoint from the previous value, then the value
        // itself. 100 then 200 give 50, 100, 150, 200.
        out[2 * t * channels + c] = static_cast<int16_t>((previous[c] + value) / 2);
        out[(2 * t + 1) * channels + c] = static_cast<int16_t>(value);
        previous[c] = value;
      }
    }
  }
  return out;
}

// Index and size of the first sample that differs by more than `tolerance`, or -1.
inline long first_mismatch(const std::vector<int16_t>& got, const std::vector<int16_t>& want, int tolerance) {
  // Differing lengths also return 0, so 0 need not mean that the first sample is off.
  if (got.size() != want.size()) return 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (std::abs(got[i] - want[i]) > tolerance) return static_cast<long>(i);
  return -1;
}

}  // namespace cathedra_test
