// The low-latency engine against the one-partition engine: the same samples, L frames earlier.
#include <gtest/gtest.h>

#include <random>

#include "cathedra/convolution_engine.h"
#include "engine_fixture.h"

namespace {

using namespace cathedra_test;

// Runs the stream through the engine in blocks of random lengths (1 ... `longest` frames; even
// at half rate, where the odd last frame of a block would pass unprocessed).
void run_random_blocks(ConvolutionEngine& engine, std::vector<int16_t>& samples, int channels, int rate,
                       const ReverbSettings& s, unsigned seed, int longest) {
  std::mt19937 rng(seed);
  // At half rate lengths are drawn in pairs: a `longest` of 1500 gives 1 to 750 pairs, thus 2 to
  // 1500 frames.
  const int unit = s.force_half_rate ? 2 : 1;
  std::uniform_int_distribution<int> pairs(1, longest / unit);
  auto length = [&](std::mt19937& r) { return unit * pairs(r); };
  const size_t frames = samples.size() / channels;
  for (size_t done = 0; done < frames;) {
    // The final block is cut to what remains. It stays even at half rate only because the stream
    // length is even, as with the 70000 frames used below.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(length(rng)), frames - done));
    engine.process(samples.data() + done * channels, n, channels, rate, mix_factor_of(s.mix), s.mix != 0);
    done += static_cast<size_t>(n);
  }
}

// Result of one run together with the facts read from the engine before it is destroyed. The
// defaults stand when the engine never became ready.
struct Rendered {
  std::vector<int16_t> samples;
  size_t latency = 0;  // processed frames
  bool half_rate = false;
  size_t levels = 0;
};

// Takes the settings by value, so that setting the low-latency switch does not reach the caller,
// who renders the same settings both ways.
Rendered render(ReverbSettings s, int low_latency, const std::vector<int16_t>& input, int channels, int rate,
                unsigned seed) {
  s.low_latency = low_latency;
  ConvolutionEngine engine;
  engine.request(ConvolutionEngine::Request::start, s, StreamFormat{rate, channels});
  Rendered r{input};
  run_random_blocks(engine, r.samples, channels, rate, s, seed, 1500);
  EXPECT_TRUE(engine.ready());
  // An ASSERT cannot be used in a function that returns a value, so the early return keeps
  // current() from being dereferenced without a preparation.
  if (!engine.ready()) return r;
  r.latency = engine.current()->latency();
  r.half_rate = engine.current()->half_rate();
  // A null pointer here leaves `levels` at 0, the same number that a response covered by the
  // direct head alone reports.
  if (const PartitionedConvolution* p = engine.current()->partitioned()) r.levels = p->levels();
  return r;
}

// A response that dies away, loud enough to be heard, quiet enough not to clip its reverb.
Response decaying_response(uint16_t channels, uint32_t rate, size_t frames, unsigned seed) {
  Response r{channels, rate, random_samples(frames * channels, seed, -20000, 20000)};
  // Noise adds up with the square root of its length, so longer responses are made quieter: 9000
  // frames give a factor of about 0.042 and peaks near 843. Up to 16 frames the factor would be 1
  // or more and is held at 1. The decay uses the frame index, i / channels, so both channels of a
  // frame get the same weight, down to about 0.018 at the end.
  const double scale = 4.0 / std::sqrt(static_cast<double>(frames));
  for (size_t i = 0; i < r.samples.size(); ++i)
    r.samples[i] = static_cast<int16_t>(r.samples[i] * std::min(1.0, scale) * std::exp(-4.0 * (i / channels) / frames));
  return r;
}

// Each case is rendered twice from the same input. The one-partition run lags by its latency, so
// cutting that lag from its front must give the low-latency run.
TEST(LowLatencyEngine, EqualsTheOnePartitionEngineWithoutItsDelay) {
  struct Case {
    const char* name;
    int channels, rate;
    ReverbSettings settings;
    Response file1;
    std::optional<Response> file2;
    size_t levels;  // of growing partitions besides the direct head
  } cases[] = {
      {"head only", 2, 44100, with(100, 0, 0, 0, 0, 0), decaying_response(1, 44100, 40, 1), {}, 0},
      {"stereo response, dry", 2, 44100, with(120, 40, 0, 0, 0, 0), decaying_response(2, 44100, 900, 2), {}, 1},
      {"mono response, three levels", 2, 44100, with(100, 0, 0, 0, 0, 0), decaying_response(1, 44100, 9000, 3), {}, 3},
      {"force mono in, stereo response", 2, 44100, with(100, 20, 1, 0, 0, 0), decaying_response(2, 44100, 3000, 4), {},
       2},
      {"force mono out", 2, 44100, with(90, 30, 0, 1, 0, 0), decaying_response(2, 44100, 2000, 5), {}, 2},
      {"mono stream", 1, 44100, with(100, 50, 0, 0, 0, 0), decaying_response(2, 44100, 1500, 6), {}, 2},
      {"22050 response stretched", 2, 44100, with(100, 0, 0, 0, 0, 0), decaying_response(1, 22050, 700, 7), {}, 2},
      {"half rate", 2, 44100, with(100, 25, 0, 0, 1, 0), decaying_response(2, 44100, 5000, 8), {}, 2},
      {"half rate, mono stream", 1, 48000, with(100, 0, 0, 0, 1, 0), decaying_response(1, 44100, 3000, 9), {}, 2},
      {"spatial", 2, 44100, with(100, 10, 0, 0, 0, 1), decaying_response(2, 44100, 2500, 10),
       decaying_response(2, 44100, 1200, 11), 2},
      {"spatial, half rate", 2, 44100, with(100, 0, 0, 0, 1, 1), decaying_response(2, 22050, 800, 12),
       decaying_response(2, 44100, 3000, 13), 2},
      {"48 kHz stream, resampled", 2, 48000, with(100, 0, 0, 0, 0, 0), decaying_response(2, 44100, 4000, 14), {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReverbSettings s = c.settings;
    s.file1 = write_response("low1.wav", c.file1);
    if (c.file2) s.file2 = write_response("low2.wav", *c.file2);
    const std::vector<int16_t> input = random_stream(70000, c.channels, 21);
    // The two runs use different seeds and so different block lengths; the output must not depend
    // on how the player cuts the stream.
    const Rendered delayed = render(s, 0, input, c.channels, c.rate, 1);
    const Rendered at_once = render(s, 1, input, c.channels, c.rate, 2);
    EXPECT_EQ(at_once.latency, 0u);
    EXPECT_EQ(at_once.levels, c.levels);
    // The shift in stream frames: half rate pairs them.
    const size_t shift = delayed.latency * (delayed.half_rate ? 2 : 1) * static_cast<size_t>(c.channels);
    // Counted in samples. A 900-frame response has a latency of 2048 - 900 = 1148 frames, or 2296
    // stereo samples. The 9000-frame one shifts by 47536, still under half of the 140000 samples,
    // which leaves enough to compare.
    ASSERT_LT(shift, input.size() / 2);
    const std::vector<int16_t> early(delayed.samples.begin() + static_cast<long>(shift), delayed.samples.end());
    // The delayed run ends before its last `shift` samples would come out, so the same number is
    // cut from the end here and both vectors have equal length.
    const std::vector<int16_t> same(at_once.samples.begin(), at_once.samples.end() - static_cast<long>(shift));
    const long at = first_mismatch(same, early, 1);
    EXPECT_EQ(at, -1) << "sample " << at << ": " << same[std::max(at, 0L)] << " against " << early[std::max(at, 0L)];
  }
}

// A response long enough for the largest blocks (more than 65536 frames): every level in use.
TEST(LowLatencyEngine, LongResponseUsesEveryLevel) {
  ReverbSettings s = with(100, 30, 0, 0, 0, 0);
  s.file1 = write_response("low_long.wav", decaying_response(1, 44100, 70000, 31));
  // 70000 frames need a transform of 262144, so the latency is 262144 - 70000 = 192144 frames. The
  // added 60000 are the frames left for the comparison after the shift.
  const std::vector<int16_t> input = random_stream(262144 - 70000 + 60000, 2, 32);
  const Rendered delayed = render(s, 0, input, 2, 44100, 3);
  const Rendered at_once = render(s, 1, input, 2, 44100, 4);
  EXPECT_EQ(at_once.levels, 4u);
  // Only the two channels count here, as this stream is not at half rate.
  const size_t shift = delayed.latency * 2;
  const std::vector<int16_t> early(delayed.samples.begin() + static_cast<long>(shift), delayed.samples.end());
  const std::vector<int16_t> same(at_once.samples.begin(), at_once.samples.end() - static_cast<long>(shift));
  EXPECT_EQ(first_mismatch(same, early, 1), -1);
}

}  // namespace
