/*
 * Checks the convolution engine by pushing interleaved 16-bit samples through it and comparing the
 * result with a reference: a direct convolution, the input shifted by the latency, an error tone,
 * or the untouched input. Most tests write their responses as WAV files, send a start request with
 * settings and stream format, and then call process(), which overwrites the samples in place. The
 * request has to come before the blocks it should affect, and the input is kept apart because its
 * buffer becomes the output. Prepared state is read back through ready() and current(); some tests
 * call prepare_convolution() directly to see sizes or a failure outcome.
 */
#include "cathedra/convolution_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine_fixture.h"

namespace {

using namespace cathedra_test;

// Counted in bytes for one channel, so a stereo buffer holds twice this. At half rate the bytes
// from 1152 to 2303 of each channel are the ones expected to be cleared.
constexpr size_t kSpectrumBlock = 2304;

// Runs `samples` through the engine in blocks of `block` frames, as the player would.
// A copy of `block` (576 frames at 44.1 kHz, no mix) after the engine has processed it.
std::vector<int16_t> processed_block(ConvolutionEngine& engine, std::vector<int16_t> block, int channels) {
  // The vector must hold 576 * channels samples, since process() is given only a pointer and a
  // frame count. Taking it by value leaves the caller's input intact for the comparison.
  engine.process(block.data(), 576, channels, 44100, 0.0f, false);
  return block;
}

void run_stream(ConvolutionEngine& engine, std::vector<int16_t>& samples, int channels, int rate, int block,
                const ReverbSettings& s) {
  // Sizes are in samples and the loop counts frames, so offsets into the buffer are multiplied by
  // the channel count.
  const size_t frames = samples.size() / channels;
  for (size_t done = 0; done < frames; done += block) {
    // The last block may be shorter: 4000 frames in blocks of 576 make six full blocks and one of
    // 544.
    const int n = static_cast<int>(std::min<size_t>(block, frames - done));
    engine.process(samples.data() + done * channels, n, channels, rate, mix_factor_of(s.mix), s.mix != 0);
  }
}

// A 44.1 kHz stereo stream started with `s`, processed in player blocks: the output.
std::vector<int16_t> started_output(ConvolutionEngine& engine, const ReverbSettings& s,
                                    const std::vector<int16_t>& input) {
  engine.request(ConvolutionEngine::Request::start, s, StreamFormat{44100, 2});
  std::vector<int16_t> output = input;
  // The settings are passed again because the mix travels with each process() call, apart from
  // what the start request prepared.
  run_stream(engine, output, 2, 44100, 576, s);
  return output;
}

// One row of the mode table. The file names inside `settings` stay empty until the test has
// written the responses, and `file2` is filled only for the spatial rows.
struct ModeCase {
  const char* name;
  int channels;
  int rate;
  int block;
  ReverbSettings settings;
  Response file1;
  std::optional<Response> file2;
};

TEST(ConvolutionEngine, EveryModeMatchesDirectConvolution) {
  // The arguments of with() stand, in order, for gain, mix, force mono in, force mono out, half
  // rate and spatial. Player blocks of 37, 64, 100 or 333 frames are mixed in so that their
  // borders fall at changing places inside the engine's own blocks: a 17-frame response gives a
  // transform of 64 and an engine block of 47 frames, which 37 does not divide.
  const ModeCase cases[] = {
      {"stereo stream, mono response", 2, 44100, 576, with(100, 0, 0, 0, 0, 0), random_response(1, 44100, 21, 1), {}},
      {"stereo stream, stereo response", 2, 44100, 576, with(100, 0, 0, 0, 0, 0), random_response(2, 44100, 30, 2), {}},
      {"stereo response with dry mix", 2, 44100, 37, with(140, 50, 0, 0, 0, 0), random_response(2, 44100, 17, 3), {}},
      {"force mono in, stereo response", 2, 44100, 576, with(100, 0, 1, 0, 0, 0), random_response(2, 44100, 25, 4), {}},
      {"force mono in, mono response, dry", 2, 44100, 100, with(80, 30, 1, 0, 0, 0), random_response(1, 44100, 9, 5), {}},
      {"force mono out, stereo response", 2, 44100, 576, with(100, 20, 0, 1, 0, 0), random_response(2, 44100, 40, 6), {}},
      {"mono stream, stereo response", 1, 44100, 576, with(100, 0, 0, 0, 0, 0), random_response(2, 44100, 12, 7), {}},
      {"mono stream, mono response, dry", 1, 44100, 1152, with(150, 35, 0, 0, 0, 0), random_response(1, 44100, 33, 8), {}},
      {"22050 response stretched", 2, 44100, 576, with(100, 0, 0, 0, 0, 0), random_response(1, 22050, 11, 9), {}},
      {"44100 response thinned in a 22050 stream", 2, 22050, 576, with(100, 10, 0, 0, 0, 0),
       random_response(2, 44100, 29, 10), {}},
      {"half rate, stereo", 2, 44100, 576, with(100, 25, 0, 0, 1, 0), random_response(1, 44100, 31, 11), {}},
      {"half rate, mono stream, 22050 response", 1, 44100, 1152, with(100, 0, 0, 0, 1, 0),
       random_response(1, 22050, 14, 12), {}},
      {"half rate, stereo response, mono in", 2, 44100, 64, with(60, 0, 1, 0, 1, 0), random_response(2, 44100, 20, 13), {}},
      {"spatial", 2, 44100, 576, with(100, 0, 0, 0, 0, 1), random_response(2, 44100, 19, 14),
       random_response(2, 44100, 26, 15)},
      {"spatial, file 2 at 22050, dry", 2, 44100, 333, with(90, 40, 0, 0, 0, 1), random_response(2, 44100, 15, 16),
       random_response(2, 22050, 9, 17)},
      {"spatial, half rate", 2, 44100, 576, with(100, 0, 0, 0, 1, 1), random_response(2, 22050, 12, 18),
       random_response(2, 44100, 24, 19)},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReverbSettings s = c.settings;
    s.file1 = write_response("mode1.wav", c.file1);
    if (c.file2) s.file2 = write_response("mode2.wav", *c.file2);
    // A new engine per case, because the same file names are rewritten each time and no spectra or
    // half-filled block may carry over.
    ConvolutionEngine engine;
    engine.request(ConvolutionEngine::Request::start, s, StreamFormat{c.rate, c.channels});
    const std::vector<int16_t> input = random_stream(4000, c.channels, 99);
    std::vector<int16_t> output = input;
    run_stream(engine, output, c.channels, c.rate, c.block, s);
    ASSERT_TRUE(engine.ready());
    // Dereferenced only after the ready() assertion, which ends the test before a missing
    // preparation could be used.
    const PreparedConvolution& e = *engine.current();
    // The reference takes the engine's block length as its delay, so this test checks the sample
    // values at that delay; the length itself is checked in SizesFollowTheResponseLength.
    const std::vector<int16_t> want =
        direct_reverb(input, c.channels, c.rate, s, c.file1, c.file2 ? &*c.file2 : nullptr, e.block_frames());
    // Without several engine blocks the carry from one block into the next would go untested. At
    // half rate 4000 stream frames are only 2000 processed ones. A 21-frame response gives blocks
    // of 64 - 21 = 43 frames, far below the limit.
    ASSERT_GT(4000u / (e.half_rate() ? 2 : 1), 3 * e.block_frames()) << "the stream covers several engine blocks";
    // A result of -1 means that no sample differs by more than the tolerance of 1, which leaves
    // room for rounding in the transforms.
    const long at = first_mismatch(output, want, 1);
    EXPECT_EQ(at, -1) << "sample " << at << ": got " << output[std::max(at, 0L)] << ", want " << want[std::max(at, 0L)];
  }
}

// The expected transform size is the response length at the processing rate, rounded up to a power
// of two and doubled. 3000 frames at 22050 Hz become 6000 at 44100, then 8192, then 16384; half
// rate turns 30000 into 15000, then 16384, then 32768. The lengths 3, 4 and 5 sit around a power
// of two: 4 still fits a size of 8, while 5 needs 16.
TEST(ConvolutionEngine, SizesFollowTheResponseLength) {
  struct {
    uint32_t file_rate;
    size_t frames;
    int half;
    size_t n, size;
  } cases[] = {
      {44100, 30000, 0, 30000, 65536}, {44100, 30000, 1, 15000, 32768}, {22050, 3000, 0, 6000, 16384},
      {44100, 1, 0, 1, 2},             {44100, 3, 0, 3, 8},             {44100, 4, 0, 4, 8},
      {44100, 5, 0, 5, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    ReverbSettings s = with(100, 0, 0, 0, c.half, 0);
    s.file1 = write_response("size.wav", random_response(1, c.file_rate, c.frames, 3));
    std::unique_ptr<PreparedConvolution> e;
    ASSERT_EQ(prepare_convolution(s, StreamFormat{44100, 2}, e), PreparationOutcome::ready);
    EXPECT_EQ(e->n(), c.n);
    EXPECT_EQ(e->transform_size(), c.size);
    // What the response leaves free in the transform is the number of new frames handled at a
    // time, for example 65536 - 30000 = 35536.
    EXPECT_EQ(e->block_frames(), c.size - c.n);
  }
}

// The stream delayed by `delay` frames (zeros before).
std::vector<int16_t> delayed(const std::vector<int16_t>& s, int channels, size_t delay) {
  // The result keeps the length of the input, so the last `delay` frames drop out. The delay must
  // not exceed the stream, or the end of the copied range would lie before its start.
  std::vector<int16_t> out(s.size(), 0);
  std::copy(s.begin(), s.end() - static_cast<long>(delay * channels), out.begin() + static_cast<long>(delay * channels));
  return out;
}

TEST(ConvolutionEngine, UnitResponsesGiveTheStreamBackOneEngineBlockLateOrAtOnce) {
  Response impulse{1, 44100, std::vector<int16_t>(1000, 0)};
  impulse.samples[0] = 32767;
  // These are 1200 interleaved samples, hence 600 stereo frames. The transform is 2048 and the
  // latency 2048 - 600 = 1448, whereas the mono impulse of 1000 frames gives 2048 - 1000 = 1048.
  Response left_ear{2, 44100, std::vector<int16_t>(1200, 0)};
  left_ear.samples[0] = 32767;  // file 1: left input to the left ear only
  Response right_ear{2, 44100, std::vector<int16_t>(1200, 0)};
  right_ear.samples[1] = 32767;  // file 2: right input to the right ear only
  struct {
    const char* name;
    ReverbSettings settings;
    const Response* file2;
    // The dry path has to return the samples exactly, so its rows use 0. The rows that go through
    // the convolution allow a difference of 1.
    int tolerance;
    size_t latency;
  } cases[] = {
      {"impulse 32767, gain 100, mix 0", with(100, 0, 0, 0, 0, 0), nullptr, 1, 1048},
      {"gain 0, mix 100", with(0, 100, 0, 0, 0, 0), nullptr, 0, 1048},
      {"spatial ears", with(100, 0, 0, 0, 0, 1), &right_ear, 1, 1448},
      {"low latency: impulse 32767, gain 100, mix 0", with(100, 0, 0, 0, 0, 0, 1), nullptr, 1, 0},
      {"low latency: gain 0, mix 100", with(0, 100, 0, 0, 0, 0, 1), nullptr, 0, 0},
      {"low latency: spatial ears", with(100, 0, 0, 0, 0, 1, 1), &right_ear, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReverbSettings s = c.settings;
    s.file1 = write_response("unit1.wav", c.file2 ? left_ear : impulse);
    if (c.file2) s.file2 = write_response("unit2.wav", *c.file2);
    ConvolutionEngine engine;
    // 9000 frames are well beyond the longest latency of 1448, so most of the comparison covers
    // real samples and not the leading silence.
    const std::vector<int16_t> input = random_stream(9000, 2, 5);
    const std::vector<int16_t> output = started_output(engine, s, input);
    ASSERT_TRUE(engine.ready());
    EXPECT_EQ(engine.current()->latency(), c.latency);
    EXPECT_EQ(first_mismatch(output, delayed(input, 2, c.latency), c.tolerance), -1);
  }
}

// Outputs beyond 16 bits are clamped, in blocks of every length (the stereo frame step works on
// groups of four frames and finishes the rest one by one).
TEST(ConvolutionEngine, LoudOutputsAreClampedInBlocksOfAnyLength) {
  Response impulse{1, 44100, std::vector<int16_t>(1000, 0)};
  impulse.samples[0] = 32767;
  // Gain 200 doubles the stream, since the impulse gives it back at about its own level at gain
  // 100.
  ReverbSettings s = with(200, 0, 0, 0, 0, 0);
  s.file1 = write_response("loud.wav", impulse);
  // 1 and 3 are shorter than a group of four, 7 leaves three frames over and 1153 leaves one. 1153
  // also exceeds the engine block of 1048 frames, so a single call has to cross an engine block
  // border.
  for (int block : {576, 1, 3, 7, 1153}) {
    SCOPED_TRACE(block);
    ConvolutionEngine engine;
    engine.request(ConvolutionEngine::Request::start, s, StreamFormat{44100, 2});
    std::vector<int16_t> input(2 * 6000);
    // Values lie at 30000 to 30004 or -31000 to -30996, so doubling passes the 16-bit limit on
    // both sides. The period of 7 is odd, which brings both signs to both channels.
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int16_t>((i % 7 < 3 ? 30000 : -31000) + i % 5);
    std::vector<int16_t> output = input;
    run_stream(engine, output, 2, 44100, block, s);
    ASSERT_TRUE(engine.ready());
    const size_t latency = engine.current()->block_frames();
    std::vector<int16_t> want = delayed(input, 2, latency);
    // The doubling happens in int, so 60000 reaches the clamp without wrapping. As all sounding
    // samples end at a limit, rounding cannot show and the comparison can ask for an exact match.
    for (int16_t& v : want) v = static_cast<int16_t>(std::clamp(2 * v, -32768, 32767));
    EXPECT_EQ(first_mismatch(output, want, 0), -1);
  }
}

// With gain 0 and mix 100 the output is the delayed dry signal alone, which makes the thinning and
// the interpolation visible sample by sample.
TEST(ConvolutionEngine, HalfRateProcessesHalfTheFramesAndInterpolates) {
  ReverbSettings s = with(0, 100, 0, 0, 1, 0);
  s.file1 = write_response("half.wav", random_response(1, 22050, 100, 4));
  ConvolutionEngine engine;
  engine.request(ConvolutionEngine::Request::start, s, StreamFormat{44100, 1});
  // L = 256 - 100 processed frames; one 1152-frame block holds 576 of them.
  std::vector<int16_t> input = random_stream(1152 * 2 + 1, 1, 8);
  // 2305 frames go in as 1152 and 1153. Each call yields 576 processed pairs, and the second
  // leaves one frame over.
  std::vector<int16_t> output = input;
  engine.process(output.data(), 1152, 1, 44100, 1.0f, true);
  engine.process(output.data() + 1152, 1153, 1, 44100, 1.0f, true);
  EXPECT_EQ(output.back(), input.back()) << "the odd last frame passes";
  const size_t latency = engine.current()->block_frames();
  // Carries the last processed value from pair to pair, including across the border between the
  // two calls at p = 576, and starts from silence.
  int previous = 0;
  for (size_t p = 0; p < 1152; ++p) {
    // Only the first frame of each input pair is used. It comes out as the second frame of a later
    // pair, while the first frame there is the mean with the value before: after 100, a value of
    // 301 gives 200 and then 301. The integer division drops the fraction toward zero.
    const int v = p < latency ? 0 : input[2 * (p - latency)];
    ASSERT_EQ(output[2 * p], (previous + v) / 2) << p;
    ASSERT_EQ(output[2 * p + 1], v) << p;
    previous = v;
  }
}

// Expected error tone: a full-scale sine of 1000 cycles per second, the same in all channels. The
// phase starts at zero in each block, so a repeated tone equals the first one.
std::vector<int16_t> tone_block(int frames, int channels, int rate) {
  std::vector<int16_t> t(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      t[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::sin(i / double(rate) * 6283.185307) * 32767);
  return t;
}

TEST(ConvolutionEngine, UnusableFilesSoundTheErrorTone) {
  // Both files are valid on their own. The mono one is unusable only as file 2 of a spatial setup.
  const std::string mono = write_response("tone_mono.wav", random_response(1, 44100, 50, 1));
  const std::string stereo = write_response("tone_stereo.wav", random_response(2, 44100, 50, 2));
  const std::string eight_bit = temp_path("tone_8bit.wav");
  wavtest::FmtFields f8;
  f8.channels = 1;
  f8.bits = 8;
  wavtest::write_file(eight_bit, wavtest::WavBuilder().fmt(f8).data(std::vector<uint8_t>(100, 128)).bytes());
  const std::string rate48 = temp_path("tone_48k.wav");
  wavtest::FmtFields f48;
  f48.rate = 48000;
  wavtest::write_file(rate48, wavtest::WavBuilder().fmt(f48).data(std::vector<uint8_t>(400, 0)).bytes());
  const std::string empty_data = temp_path("tone_empty.wav");
  // A well-formed file with a data chunk of zero bytes, so the rejection comes from the missing
  // frames and not from the format.
  wavtest::write_file(empty_data, wavtest::wav16(2, 44100, {}));

  struct {
    const char* name;
    std::string file1, file2;
    int spatial, channels;
    // Unusable or missing files give the tone once. A spatial setup whose files load but whose
    // file 2 or stream is mono gives it again ten blocks later, in block 11.
    std::vector<int> tone_blocks;  // 1-based
  } cases[] = {
      {"no file (first start)", "", "", 0, 2, {1}},
      {"missing file", temp_path("does_not_exist.wav"), "", 0, 2, {1}},
      {"8-bit file", eight_bit, "", 0, 2, {1}},
      {"48000 Hz file", rate48, "", 0, 1, {1}},
      {"no frames", empty_data, "", 0, 2, {1}},
      {"spatial, file 2 missing", stereo, "", 1, 2, {1}},
      {"spatial, mono file 2", stereo, mono, 1, 2, {1, 11}},
      {"spatial, mono stream", stereo, stereo, 1, 1, {1, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReverbSettings s;
    s.file1 = c.file1;
    s.file2 = c.file2;
    s.spatial = c.spatial;
    ConvolutionEngine engine;
    engine.request(ConvolutionEngine::Request::start, s, StreamFormat{44100, c.channels});
    const std::vector<int16_t> tone = tone_block(576, c.channels, 44100);
    // Fourteen blocks run past the repeat at block 11, so a tone in the blocks after it would be
    // noticed as well.
    for (int block = 1; block <= 14; ++block) {
      // The block number is the seed, so output left over from an earlier block could not pass for
      // the current input.
      const std::vector<int16_t> input = random_stream(576, c.channels, block);
      const std::vector<int16_t> output = processed_block(engine, input, c.channels);
      const bool tone_expected = std::find(c.tone_blocks.begin(), c.tone_blocks.end(), block) != c.tone_blocks.end();
      EXPECT_EQ(output, tone_expected ? tone : input) << "block " << block;
    }
    EXPECT_FALSE(engine.ready());
  }
}

TEST(ConvolutionEngine, OversizedResponseLeavesTheEngineNotReadyWithoutTone) {
  // 2^21 + 1 frames at 22050 Hz, stretched to 2^22 + 2 at 44100: N would be 2^24.
  const std::string path = temp_path("huge.wav");
  // Two bytes per mono sample: 2^22 + 2 bytes hold 2^21 + 1 frames.
  std::vector<uint8_t> body((size_t{1} << 21) * 2 + 2, 0);
  // High byte of the first little-endian sample, which becomes 0x4000 = 16384. The rest of the
  // response is zero.
  body[1] = 0x40;
  wavtest::FmtFields f;
  f.channels = 1;
  f.rate = 22050;
  ASSERT_TRUE(wavtest::write_file(path, wavtest::WavBuilder().fmt(f).data(body).bytes()));
  ReverbSettings s;
  s.file1 = path;
  std::unique_ptr<PreparedConvolution> e;
  EXPECT_EQ(prepare_convolution(s, StreamFormat{44100, 2}, e), PreparationOutcome::no_memory);
  ConvolutionEngine engine;
  engine.request(ConvolutionEngine::Request::start, s, StreamFormat{44100, 2});
  const std::vector<int16_t> input = random_stream(576, 2, 1);
  // Running out of memory is told apart from an unusable file: the first block passes through
  // unchanged where the tone would otherwise sound.
  EXPECT_EQ(processed_block(engine, input, 2), input);
  EXPECT_FALSE(engine.ready());
  // The file takes about 4 MB, so it is removed at once.
  std::remove(path.c_str());
}

TEST(ConvolutionEngine, DataSizeBeyondTheFileUsesTheFramesPresent) {
  const Response r = random_response(1, 44100, 50, 3);
  const std::string path = temp_path("lying.wav");
  wavtest::FmtFields f;
  f.channels = 1;
  // The data chunk claims 0xFFFFFFF0 bytes while only 100 follow, which are 50 mono frames. The
  // length has to come from what can be read.
  wavtest::write_file(path, wavtest::WavBuilder().fmt(f).data(wavtest::pcm16_bytes(r.samples), 0xFFFFFFF0u).bytes());
  ReverbSettings s;
  s.file1 = path;
  std::unique_ptr<PreparedConvolution> e;
  ASSERT_EQ(prepare_convolution(s, StreamFormat{44100, 2}, e), PreparationOutcome::ready);
  EXPECT_EQ(e->n(), 50u);
}

// What today's tools write: the extensible form of plain PCM, and a tag editor's odd-sized LIST
// chunk with its pad byte before the data. An impulse at frame 0 gives the input back, L later.
TEST(ConvolutionEngine, ExtensibleFormAndOddListChunkAreRead) {
  std::vector<int16_t> impulse(2 * 50, 0);
  impulse[0] = impulse[1] = 32767;
  wavtest::FmtFields extensible;
  extensible.tag = 0xFFFE;
  // 17 bytes: the list type, a sub-chunk name, its size of 5 and "hall" with its terminating zero.
  // The odd total makes the pad byte necessary; a reader that ignored it would look for the next
  // chunk one byte too early.
  const std::vector<uint8_t> info = {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 5, 0, 0, 0, 'h', 'a', 'l', 'l', 0};
  const std::vector<uint8_t> files[] = {
      wavtest::WavBuilder().fmt(extensible).data(wavtest::pcm16_bytes(impulse)).bytes(),
      wavtest::WavBuilder().padded_chunk("LIST", info).fmt({}).data(wavtest::pcm16_bytes(impulse)).bytes(),
  };
  for (const auto& bytes : files) {
    ReverbSettings s;
    s.file1 = temp_path("todays.wav");
    ASSERT_TRUE(wavtest::write_file(s.file1, bytes));
    ConvolutionEngine engine;
    const std::vector<int16_t> input = random_stream(2000, 2, 7);
    const std::vector<int16_t> output = started_output(engine, s, input);
    ASSERT_TRUE(engine.ready());
    // 50 frames from 100 samples shows that the header was understood as stereo in both files.
    EXPECT_EQ(engine.current()->n(), 50u);
    EXPECT_EQ(first_mismatch(output, delayed(input, 2, engine.current()->latency()), 1), -1);
  }
}

TEST(ConvolutionEngine, SpectrumHooksClearTheUpperHalfOnlyAtHalfRate) {
  for (int half : {0, 1}) {
    SCOPED_TRACE(half);
    ReverbSettings s = with(100, 0, 0, 0, half, 0);
    s.file1 = write_response("hook.wav", random_response(1, 44100, 10, 1));
    ConvolutionEngine engine;
    std::vector<uint8_t> data(2 * kSpectrumBlock, 7);
    engine.filter_spectrum(data.data(), 2, kSpectrumBlock);
    EXPECT_EQ(data, std::vector<uint8_t>(2 * kSpectrumBlock, 7)) << "not ready: unchanged";
    engine.request(ConvolutionEngine::Request::start, s, StreamFormat{44100, 2});
    std::vector<int16_t> block(1152);
    engine.process(block.data(), 576, 2, 44100, 0.0f, false);
    // Two lengths per channel, to show that the cleared part follows the length passed in and is
    // not a fixed offset.
    for (size_t bytes : {size_t{2304}, size_t{4608}}) {
      std::vector<uint8_t> d(2 * bytes, 7);
      engine.filter_spectrum(d.data(), 2, bytes);
      // The remainder gives the position within one channel's part, as the two parts lie one after
      // the other. With 2304 bytes per channel, the bytes 1152 to 2303 and 3456 to 4607 must be
      // zero at half rate.
      for (size_t i = 0; i < d.size(); ++i)
        ASSERT_EQ(d[i], (half && i % bytes >= bytes / 2) ? 0 : 7) << bytes << " byte " << i;
    }
  }
}

TEST(ConvolutionEngine, EmptyBlockChangesNothing) {
  ReverbSettings s;
  s.file1 = write_response("empty_block.wav", random_response(1, 44100, 10, 1));
  ConvolutionEngine engine;
  engine.request(ConvolutionEngine::Request::start, s, StreamFormat{44100, 2});
  // With a frame count of zero none of these samples may be touched. The second call shows that a
  // null pointer is accepted too when there are no frames.
  int16_t guard[4] = {1, 2, 3, 4};
  engine.process(guard, 0, 2, 44100, 0.0f, false);
  engine.process(nullptr, 0, 2, 44100, 0.0f, false);
  EXPECT_EQ(guard[0] + guard[1] + guard[2] + guard[3], 10);
  EXPECT_TRUE(engine.ready());
}

TEST(ConvolutionEngine, BlockOfAnotherFormatPassesUnchanged) {
  ReverbSettings s;
  s.file1 = write_response("format.wav", random_response(1, 44100, 10, 1));
  ConvolutionEngine engine;
  engine.request(ConvolutionEngine::Request::start, s, StreamFormat{44100, 2});
  // The stream was announced as stereo but this block is mono. Handled as stereo, its 576 frames
  // would mean 1152 samples, twice what the vector holds.
  const std::vector<int16_t> input = random_stream(576, 1, 4);
  EXPECT_EQ(processed_block(engine, input, 1), input);
}

}  // namespace
