/*
 * Checks the analyzer and the audio history against inputs whose results can be worked out by
 * hand. Sines placed on a band's centre must peak in that band on their own channel, ramps show
 * which samples the waveform bytes come from, and counted samples show which stream frames the
 * history still holds.
 */
#include "standin/vis_analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Frame {
  uint8_t spectrum[2][kVisBins];
  uint8_t waveform[2][kVisBins];
};

std::vector<float> sine(double freq, double rate, double amplitude) {
  std::vector<float> s(kVisFftSize);
  for (int i = 0; i < kVisFftSize; ++i) s[i] = static_cast<float>(amplitude * 32767 * std::sin(2 * kPi * freq * i / rate));
  return s;
}

int peak_bin(const uint8_t* bins) { return static_cast<int>(std::max_element(bins, bins + kVisBins) - bins); }

TEST(VisAnalyzer, SinePeaksInItsBinOnItsOwnChannel) {
  VisAnalyzer analyzer;
  struct Case {
    double rate;
    int bin;
  } cases[] = {{44100, 100}, {44100, 7}, {44100, 400}, {22050, 250}, {44100, 574}};
  for (const Case& c : cases) {
    // Turns the band number into its centre frequency: band 100 at 44100 Hz is 100 * 22050 / 575,
    // about 3835 Hz.
    const double freq = c.bin * (c.rate / 2) / (kVisBins - 1);
    // One tenth stays below the quarter of full scale at which levels saturate, so the expected
    // reading is 0.1 * 4 * 255 = 102 and the peak stays distinct.
    const std::vector<float> left = sine(freq, c.rate, 0.1), silence(kVisFftSize, 0.0f);
    Frame f{};
    analyzer.analyze(left.data(), silence.data(), f.spectrum, f.waveform);
    EXPECT_EQ(peak_bin(f.spectrum[0]), c.bin) << c.rate << " " << c.bin;
    EXPECT_EQ(*std::max_element(f.spectrum[1], f.spectrum[1] + kVisBins), 0) << "right channel is silent";
    // A tenth of full scale reads 0.1 * gain * 255, within the window's scalloping.
    EXPECT_NEAR(f.spectrum[0][c.bin], 0.1 * kSpectrumGain * 255, 20);
    // Away from the peak the spectrum falls off.
    const int far = c.bin > 300 ? c.bin - 40 : c.bin + 40;
    // The offset points downward for high bands, since 574 + 40 would leave the array.
    EXPECT_LT(f.spectrum[0][far], 3);
    // The same sine on the right only.
    analyzer.analyze(silence.data(), left.data(), f.spectrum, f.waveform);
    EXPECT_EQ(peak_bin(f.spectrum[1]), c.bin);
    EXPECT_EQ(*std::max_element(f.spectrum[0], f.spectrum[0] + kVisBins), 0);
  }
}

TEST(VisAnalyzer, LevelsScaleLinearlyAndSaturate) {
  EXPECT_EQ(spectrum_level(0.0f), 0);
  EXPECT_EQ(spectrum_level(-1.0f), 0);
  EXPECT_EQ(spectrum_level(NAN), 0);
  EXPECT_EQ(spectrum_level(1.0f / kSpectrumGain), 255);
  EXPECT_EQ(spectrum_level(10.0f), 255);
  // 0.125 * 4 * 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(spectrum_level(0.5f / kSpectrumGain), 128);
}

TEST(VisAnalyzer, WaveformIsTheHighByteOfTheLatestFrames) {
  VisAnalyzer analyzer;
  std::vector<float> left(kVisFftSize), right(kVisFftSize);
  for (int i = 0; i < kVisFftSize; ++i) {
    left[i] = static_cast<float>(i * 16 - 16384);  // rising ramp
    right[i] = -left[i];
  }
  Frame f{};
  analyzer.analyze(left.data(), right.data(), f.spectrum, f.waveform);
  for (int i = 0; i < kVisBins; ++i) {
    // The waveform starts 2048 - 576 = 1472 samples into the window. There the ramp is at 7168,
    // giving 28 on the left and -28, stored as 228, on the right.
    const int sample = (kVisFftSize - kVisBins + i) * 16 - 16384;
    EXPECT_EQ(f.waveform[0][i], static_cast<uint8_t>(static_cast<int8_t>(sample >> 8))) << i;
    EXPECT_EQ(f.waveform[1][i], static_cast<uint8_t>(static_cast<int8_t>((-sample) >> 8))) << i;
  }
}

TEST(AudioHistory, KeepsTheLatestFramesByStreamPosition) {
  AudioHistory history(1000);
  history.reset(5000);
  std::vector<int16_t> stereo;
  for (int i = 0; i < 1500; ++i) {
    stereo.push_back(static_cast<int16_t>(i));
    stereo.push_back(static_cast<int16_t>(-i));
  }
  history.write(stereo.data(), 1500, 2);  // frames 5000..6499; the first 500 fall out
  EXPECT_EQ(history.end_frame(), 6500);
  std::vector<float> l(10), r(10);
  // Reads frames 6490 to 6499. Each left sample is its frame number less 5000 and the right one
  // its negative, hence 1499 at the end and -1490 at the start.
  history.read(6500, 10, l.data(), r.data());
  EXPECT_EQ(l[9], 1499);
  EXPECT_EQ(r[0], -1490);
  history.read(5505, 10, l.data(), r.data());  // frames 5495..5504: 5495..5499 are gone
  EXPECT_EQ(l[4], 0);
  EXPECT_EQ(l[5], 500);
  history.read(6505, 10, l.data(), r.data());  // not written yet
  EXPECT_EQ(l[4], 1499);
  EXPECT_EQ(l[5], 0);
  const int16_t mono[3] = {7, 8, 9};
  history.reset(0);
  history.write(mono, 3, 1);
  history.read(3, 3, l.data(), r.data());
  EXPECT_EQ(l[2], 9);
  EXPECT_EQ(r[2], 9);  // mono fills both sides
}

}  // namespace
