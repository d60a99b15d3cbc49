// Streams at rates the 2:1 rule does not fit: the response is resampled to the processing rate,
// and a song sounds the same through it at any rate.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "cathedra/response_rate.h"
#include "engine_fixture.h"

namespace {

using namespace cathedra_test;

TEST(StreamRates, ResponseLengthAtTheProcessingRate) {
  struct {
    uint32_t file_rate;
    size_t frames;
    int stream_rate, half;
    size_t n, size;
  } cases[] = {
      {44100, 30000, 48000, 0, 32654, 65536},   // 30000 * 48000 / 44100, rounded up
      {44100, 30000, 48000, 1, 16327, 32768},   // half rate: processed at 24000 Hz
      {22050, 3000, 96000, 0, 13062, 32768},    // 3000 * 96000 / 22050, rounded up
      {44100, 30000, 44100, 1, 15000, 32768},   // thinned, as before
      {22050, 3000, 22050, 1, 3000, 8192},      // no half rate at 22050 Hz
      {22050, 3000, 44100, 1, 3000, 8192},      // half rate at 44100: the file's own rate
      {44100, 441, 8000, 0, 80, 256},
      {44100, 441, 100, 0, 1, 2},               // an absurd rate: a bounded kernel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream_rate);
    ReverbSettings s;
    s.force_half_rate = c.half;
    s.file1 = write_response("rate_size.wav", random_response(1, c.file_rate, c.frames, 3));
    std::unique_ptr<PreparedConvolution> e;
    ASSERT_EQ(prepare_convolution(s, StreamFormat{c.stream_rate, 2}, e), PreparationOutcome::ready);
    EXPECT_EQ(e->n(), c.n);
    EXPECT_EQ(e->transform_size(), c.size);
    EXPECT_EQ(e->processing_rate(), c.half && c.stream_rate > 22050 ? c.stream_rate / 2 : c.stream_rate);
  }
}

// A sine well inside the pass band comes out as the same sine at the new rate, times the level
// file rate / processing rate; a constant comes out as the constant times the level.
TEST(StreamRates, ResamplerKeepsTheSignalAndScalesItsLevel) {
  struct {
    int from, to;
  } cases[] = {{44100, 48000}, {22050, 96000}, {44100, 32000}, {44100, 8000}, {44100, 44101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    ResponseResampler r(c.from, c.to);
    const double level = static_cast<double>(c.from) / c.to;
    const double hz = 1000;
    const uint64_t out_frames = frames_at_processing_rate(20000, c.from, c.to);
    uint64_t fed = 0;
    double worst = 0;
    for (uint64_t m = 0; m < out_frames; ++m) {
      while (r.needs_input()) {
        const double t = static_cast<double>(fed++) / c.from;
        r.feed(10000 * std::sin(2 * std::numbers::pi * hz * t), 5000);
      }
      double sine, constant;
      r.next(sine, constant);
      // Away from the ends, where the kernel reaches past the stored frames.
      const double t = static_cast<double>(m) / c.to;
      if (t < 0.01 || t > 20000.0 / c.from - 0.01) continue;
      worst = std::max(worst, std::abs(sine - level * 10000 * std::sin(2 * std::numbers::pi * hz * t)));
      ASSERT_NEAR(constant, level * 5000, level * 5000 * 1e-5);
    }
    EXPECT_LT(worst, level * 10000 * 2e-3);
  }
}

// A 0.45 s stereo response that decays by 60 dB.
Response room(unsigned seed) {
  const size_t frames = 19845;
  Response r = random_response(2, 44100, frames, seed);
  for (size_t i = 0; i < r.samples.size(); ++i)
    r.samples[i] = static_cast<int16_t>(r.samples[i] * 0.085 * std::exp(-6.9 * static_cast<double>(i / 2) / frames));
  return r;
}

struct Render {
  int clipped = 0;
  int peak = 0;
  double tail_seconds = 0;  // from the end of the tone until the output stays 40 dB below its peak
};

// One second of a -6 dB 440 Hz tone, then silence, at `rate`, through `s`.
Render render_tone(const ReverbSettings& s, int rate) {
  ConvolutionEngine engine;
  engine.request(ConvolutionEngine::Request::start, s, StreamFormat{rate, 2});
  const size_t frames = static_cast<size_t>(rate) * 3;
  std::vector<int16_t> samples(frames * 2, 0);
  for (size_t i = 0; i < static_cast<size_t>(rate); ++i)
    samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(16384 * std::sin(2 * std::numbers::pi * 440 * i / rate));
  for (size_t done = 0; done < frames; done += 576) {
    const int n = static_cast<int>(std::min<size_t>(576, frames - done));
    engine.process(samples.data() + done * 2, n, 2, rate, mix_factor_of(s.mix), s.mix != 0);
  }
  Render r;
  EXPECT_TRUE(engine.ready());
  if (!engine.ready()) return r;
  const size_t latency = engine.current()->latency();
  size_t last_loud = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    r.clipped += samples[i] == 32767 || samples[i] == -32768;
    r.peak = std::max(r.peak, std::abs(static_cast<int>(samples[i])));
  }
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::abs(static_cast<int>(samples[i])) * 100 > r.peak) last_loud = i / 2;
  r.tail_seconds = (static_cast<double>(last_loud) - static_cast<double>(latency + static_cast<size_t>(rate))) / rate;
  return r;
}

TEST(StreamRates, FasterStreamsSoundLikeTheSameSongAt44100) {
  ReverbSettings s;
  s.file1 = write_response("room.wav", room(4));
  s.mix = 70;
  s.gain = 100;
  for (int low_latency : {0, 1}) {
    SCOPED_TRACE(low_latency ? "low latency" : "one partition");
    s.low_latency = low_latency;
    const Render reference = render_tone(s, 44100);
    ASSERT_EQ(reference.clipped, 0);
    ASSERT_GT(reference.peak, 20000) << "a loud render, so that 6 dB more would clip";
    ASSERT_GT(reference.tail_seconds, 0.2);
    for (int rate : {48000, 96000}) {
      SCOPED_TRACE(rate);
      const Render r = render_tone(s, rate);
      EXPECT_EQ(r.clipped, 0);
      EXPECT_NEAR(r.peak, reference.peak, reference.peak * 0.05);
      EXPECT_NEAR(r.tail_seconds, reference.tail_seconds, reference.tail_seconds * 0.04);
    }
  }
}

}  // namespace
