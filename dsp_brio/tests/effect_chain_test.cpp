/*
 * Exercises the sample chain first on its own, then behind the plug-in with a shared block. The
 * direct tests start a chain with some settings and push 16-bit samples through a helper that
 * updates the parameters per block and feeds the chain slice by slice, in place. Chain state
 * survives between helper calls, so a test can change settings midway and compare heads, delay
 * lines or output with an undisturbed run. The plug-in tests write values into the block as the
 * remote does; a processing call, even one with zero frames, takes them over before a start can
 * use them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/settings_store.h"
#include "common/testing/fake_shared_memory.h"
#include "dsp_brio/brio_plugin.h"
#include "dsp_brio/effect_chain.h"

namespace {

// Settings under which the chain changes nothing.
ParameterBlock neutral() {
  // The defaults already leave width (1024), pitch (12) and speed (16777216) neutral; the reverb
  // must go to 0 and the gain from 11000 to 12288, a factor of 1.
  ParameterBlock s = remote_default_block();
  s.RVBAmount = 0;
  s.QGain = 12288;
  return s;
}

std::vector<int16_t> noise(size_t samples, uint32_t seed = 1, int amplitude = 20000) {
  std::vector<int16_t> v(samples);
  for (auto& x : v) {
    // The step wraps modulo 2^32, so a seed gives the same samples on each run. The upper 16 bits
    // are folded into -amplitude..amplitude; with 32768 the modulus 65537 exceeds them, so the
    // values stay within -32768..32767 and fit the cast.
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<int16_t>(static_cast<int>(seed >> 16) % (2 * amplitude + 1) - amplitude);
  }
  return v;
}

// Runs `samples` through the chain in player blocks of `block` frames, as BrioPlugin does.
int process(EffectChain& chain, const ParameterBlock& s, std::vector<int16_t>& samples, int channels,
            int block = 576) {
  const int frames = static_cast<int>(samples.size()) / channels;
  int clips = 0;
  for (int done = 0; done < frames; done += block) {
    chain.update(s);
    // The last block may be short: 1000 frames at 576 give 576 and 424, and the 424 split into six
    // slices of 64 and one of 40.
    const int n = std::min(block, frames - done);
    for (int f = 0; f < n; f += kSliceFrames)
      clips += chain.process_slice(samples.data() + static_cast<size_t>(done + f) * channels,
                                   std::min(kSliceFrames, n - f), channels == 1);
  }
  return clips;
}

TEST(EffectChain, NeutralSettingsLeaveStereoUntouched) {
  EffectChain chain;
  chain.start(44100, neutral());
  const std::vector<int16_t> in = noise(2 * 5000, 7, 32768);
  std::vector<int16_t> out = in;
  EXPECT_EQ(process(chain, neutral(), out, 2, 333), 0);
  EXPECT_EQ(out, in);
}

TEST(EffectChain, NeutralMonoDoublesEverySampleAndClipsTheRest) {
  EffectChain chain;
  chain.start(44100, neutral());
  const std::vector<int16_t> in = {0, 1, -1, 16383, 16384, -16384, -16385, 32767, -32768, 1000};
  std::vector<int16_t> out = in;
  // Four values leave the 16-bit range when doubled: 16384 (32768), -16385 (-32770), 32767 and
  // -32768. -16384 becomes exactly -32768 and is not counted.
  EXPECT_EQ(process(chain, neutral(), out, 1), 4);
  const std::vector<int16_t> expected = {0, 2, -2, 32766, 32767, -32768, -32768, 32767, -32768, 2000};
  EXPECT_EQ(out, expected);
}

TEST(EffectChain, DefaultGainLowersTheLevelByAbout3Point77Decibels) {
  ParameterBlock s = neutral();
  s.QGain = 11000;
  EffectChain chain;
  chain.start(44100, s);
  const std::vector<int16_t> in = noise(2 * 1000);
  std::vector<int16_t> out = in;
  process(chain, s, out, 2);
  // (11000 - 12288) * 12 / 4096 is about -3.77 dB, a factor of 0.6476. It is narrowed to float,
  // and so is the product before rounding, to allow an exact comparison.
  const double q = static_cast<float>(0.6476317398716508);
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_EQ(out[i], static_cast<int16_t>(std::nearbyint(static_cast<float>(in[i] * q)))) << i;
}

TEST(EffectChain, ResultsDoNotDependOnHowTheStreamIsCutIntoBlocks) {
  ParameterBlock s = remote_default_block();
  s.PSSemitones = 15;
  s.SEAmount = 1500;
  s.QDither = 1;
  s.RVB3D = 1;
  s.Speed = 12582912;
  const std::vector<int16_t> in = noise(2 * 20000, 3, 12000);
  std::vector<int16_t> a = in, b = in;
  EffectChain ca, cb;
  ca.start(44100, s);
  cb.start(44100, s);
  // 576 is nine full slices while 37 is shorter than one, so the two runs cut the same stream at
  // quite different places.
  process(ca, s, a, 2, 576);
  process(cb, s, b, 2, 37);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, in);
}

TEST(EffectChain, NoShiftLeavesThePitchShifterStateAlone) {
  ParameterBlock s = neutral();
  s.PSSemitones = 14;
  EffectChain chain;
  chain.start(44100, s);
  std::vector<int16_t> buf = noise(2 * 700);
  process(chain, s, buf, 2);
  // Taken after a run at 14, two semitones up, so the heads have left their start positions and a
  // reset would show as well as a movement.
  const PitchShifter::Heads before = chain.pitch().heads();
  s.PSSemitones = 12;
  buf = noise(2 * 700, 9);
  const std::vector<int16_t> in = buf;
  process(chain, s, buf, 2);
  const PitchShifter::Heads after = chain.pitch().heads();
  EXPECT_EQ(buf, in);
  EXPECT_EQ(after.write, before.write);
  EXPECT_EQ(after.a, before.a);
  EXPECT_EQ(after.b, before.b);
  EXPECT_EQ(after.frac, before.frac);
  EXPECT_EQ(after.hold, before.hold);
}

TEST(EffectChain, ParameterChangesKeepHeadsAndLinesWhereTheyAre) {
  ParameterBlock s = remote_default_block();
  s.PSSemitones = 13;
  EffectChain chain;
  chain.start(44100, s);
  std::vector<int16_t> buf = noise(2 * 3000);
  process(chain, s, buf, 2);
  const PitchShifter::Heads before = chain.pitch().heads();
  const int32_t comb_position = chain.reverb().comb(2).position;
  s.PSSweep = 100;
  s.PSSemitones = 10;
  s.RVBLength = 100;
  chain.update(s);
  const PitchShifter::Heads after = chain.pitch().heads();
  EXPECT_EQ(after.a, before.a);
  EXPECT_EQ(after.b, before.b);
  EXPECT_EQ(after.hold, before.hold) << "the new hold value waits for the next reload";
  EXPECT_EQ(chain.reverb().comb(2).position, comb_position);
  // 10 is two semitones down: (2^(-2/12) - 1) * 65536 is about -7150.
  EXPECT_EQ(chain.pitch().values().step, -7150);
}

TEST(EffectChain, ReverbOffFreezesTheLinesAndTurningItOnResumesTheTail) {
  ParameterBlock on = neutral();
  on.RVBAmount = 16384;
  ParameterBlock off = on;
  off.RVBAmount = 0;
  std::vector<int16_t> burst = noise(2 * 640);
  std::vector<int16_t> silence(2 * 4000, 0);

  EffectChain paused, straight;
  paused.start(44100, on);
  straight.start(44100, on);
  std::vector<int16_t> a = burst, b = burst;
  process(paused, on, a, 2);
  process(straight, on, b, 2);
  std::vector<int16_t> gap = silence;
  // This chain alone gets the gap of 4000 frames. Its lines must stand still meanwhile, or the
  // tail resumed below would differ from the run without a gap.
  process(paused, off, gap, 2);
  EXPECT_EQ(gap, silence) << "no reverb while it is off";
  std::vector<int16_t> resumed = silence, continued = silence;
  process(paused, on, resumed, 2);
  process(straight, on, continued, 2);
  EXPECT_EQ(resumed, continued);
  // Rules out that the two tails matched merely because both were silent.
  EXPECT_NE(resumed, silence);
}

TEST(EffectChain, SpeedChangerStaysInUntilTheNextStart) {
  ParameterBlock slow = neutral();
  slow.Speed = 12582912;
  EffectChain chain;
  chain.start(44100, neutral());
  std::vector<int16_t> buf = noise(2 * 100);
  process(chain, neutral(), buf, 2);
  EXPECT_FALSE(chain.speed_active());
  chain.update(slow);
  EXPECT_TRUE(chain.speed_active());
  chain.start(44100, neutral());
  EXPECT_FALSE(chain.speed_active());

  // Back at 1.0 the changer stays in the chain: the output is the input one frame late.
  chain.update(slow);
  const std::vector<int16_t> in = noise(2 * 1000, 5);
  std::vector<int16_t> out = in;
  process(chain, neutral(), out, 2);
  EXPECT_TRUE(chain.speed_active());
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  for (size_t i = 2; i < in.size(); ++i) ASSERT_EQ(out[i], in[i - 2]) << i;
}

TEST(EffectChain, SlowDownStretchesTheInputAndBuildsABacklog) {
  ParameterBlock slow = neutral();
  slow.Speed = 8388608;
  EffectChain chain;
  chain.start(44100, slow);
  std::vector<int16_t> ramp(2 * 4000);
  for (int i = 0; i < 4000; ++i) ramp[2 * i] = ramp[2 * i + 1] = static_cast<int16_t>(2 * i);
  process(chain, slow, ramp, 2);
  // Output frame i reads input position i / 2 - 1, and the ramp holds twice its index, giving i -
  // 2. Frame 5 lies midway between input frames 1 and 2, so it is (2 + 4) / 2 = 3. Frames 0 and 1
  // still interpolate from the zero state and are left out.
  for (int i = 2; i < 4000; ++i) EXPECT_EQ(ramp[2 * i], i - 2) << i;
  EXPECT_EQ(chain.fifo().backlog(), 2000u);
}

TEST(EffectChain, FirstCallAfterAStartWithAShiftBeginsWithSilence) {
  // 1347 is D + 2 with D = (1 + 59 * 8192 / 16384) * 44.1 = 1345.05, cut to 1345. At 13 that gives
  // 1347 / 1.0595, about 1271 frames; the downward shifts start with just two silent ones.
  const struct {
    int32_t semitones;
    double silent_frames;  // about D + 2 frames, read by a head moving at the new rate
  } cases[] = {{13, 1347 / std::pow(2.0, 1 / 12.0)}, {14, 1347 / std::pow(2.0, 2 / 12.0)}, {11, 2}, {7, 2}};
  for (const auto& c : cases) {
    ParameterBlock s = neutral();
    s.PSSemitones = c.semitones;
    EffectChain chain;
    chain.start(44100, s);
    std::vector<int16_t> buf(2 * 4000, 5000);
    process(chain, s, buf, 2);
    int silent = 0;
    while (buf[2 * silent] == 0) ++silent;
    EXPECT_NEAR(silent, c.silent_frames, 1.5) << c.semitones;
    EXPECT_NE(buf[2 * silent + 2], 0) << c.semitones;
  }
}

// --- through the plug-in and its shared block ---

class NullNotifier : public BrioNotifier {
 public:
  void message(const char*) override {}
};

struct PluginRig {
  FakeSharedMemorySpace space;
  FakeSharedMemory plugin_memory{space}, remote_memory{space};
  BlockChannel remote{remote_memory};
  BrioPlugin plugin{plugin_memory};
  MemorySettings settings;
  NullNotifier notify;
  PluginRig() {
    // Init comes first and creates the block from the settings; the remote's map then finds it and
    // joins without refilling it.
    plugin.init(settings, notify);
    remote.map(0, remote_default_block());
    plugin.start(44100);
  }
  ParameterBlock& block() { return *remote.block(); }
};

TEST(BrioChainInPlugin, AValueWrittenIntoTheBlockIsHeardAtTheNextCall) {
  PluginRig rig;
  rig.block() = neutral();
  std::vector<int16_t> buf = noise(2 * 576);
  const std::vector<int16_t> in = buf;
  rig.plugin.process(buf.data(), 576, 2);
  EXPECT_EQ(buf, in);
  store_field(rig.block().QGain, 12288 - 2048);  // -6 dB
  buf = in;
  rig.plugin.process(buf.data(), 576, 2);
  const float q = output_gain(12288 - 2048);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(buf[i], static_cast<int16_t>(std::nearbyint(in[i] * q))) << i;
}

TEST(BrioChainInPlugin, ClipCountGrowsAfterEverySliceAndWraps) {
  PluginRig rig;
  rig.block() = neutral();
  rig.block().QGain = 16384;
  std::vector<int16_t> buf(2 * 100, 30000);
  // 30000 at +12 dB is far beyond 32767, so each of the 200 samples clips once.
  rig.plugin.process(buf.data(), 100, 2);
  EXPECT_EQ(rig.block().ClipCount, 200);
  // Adding 200 clips to 0xFFFFFFFF wraps modulo 2^32 to 199.
  rig.block().ClipCount = -1;  // 0xFFFFFFFF
  buf.assign(2 * 100, 30000);
  rig.plugin.process(buf.data(), 100, 2);
  EXPECT_EQ(rig.block().ClipCount, 199);
}

TEST(BrioChainInPlugin, BypassAndOddBlocksLeaveTheSamplesAndTheCounterAlone) {
  PluginRig rig;
  rig.block() = neutral();
  rig.block().QGain = 16384;
  rig.block().Bypass = 1;
  std::vector<int16_t> buf(2 * 100, 30000);
  rig.plugin.process(buf.data(), 100, 2);
  EXPECT_EQ(buf, std::vector<int16_t>(2 * 100, 30000));
  EXPECT_EQ(rig.block().ClipCount, 0);
  rig.block().Bypass = 0;
  for (int channels : {0, 3, 6}) {
    rig.plugin.process(buf.data(), 60, channels);
    EXPECT_EQ(buf, std::vector<int16_t>(2 * 100, 30000)) << channels;
  }
  rig.plugin.process(buf.data(), 0, 2);
  rig.plugin.process(buf.data(), -5, 2);
  EXPECT_EQ(buf, std::vector<int16_t>(2 * 100, 30000));
  EXPECT_EQ(rig.block().ClipCount, 0);
}

TEST(BrioChainInPlugin, StartPlacesTheHeadsForTheWorkingSettings) {
  PluginRig rig;
  rig.block().PSSemitones = 14;
  std::vector<int16_t> none;
  // The 14 is not in the working settings until a processing call reads the block, and start
  // places the heads by those settings.
  rig.plugin.process(none.data(), 0, 2);  // takes the block's values
  rig.plugin.start(48000);
  std::vector<int16_t> buf(2 * 3000, 4000);
  rig.plugin.process(buf.data(), 3000, 2);
  int silent = 0;
  while (buf[2 * silent] == 0) ++silent;
  // At 48000 Hz d is 30.5 * 48 = 1464, so the silence lasts 1466 / 1.1225, about 1306 frames.
  const double d = (1 + 59 * 8192 / 16384.0) * 48000 * 0.001;
  EXPECT_NEAR(silent, (static_cast<int>(d) + 2) / std::pow(2.0, 2 / 12.0), 1.5);
}

}  // namespace

namespace {

// The block is written by another program and nobody checks its ranges: any values at all, and
// any sample rate the host may report, must leave the chain running and its memory bounded.
TEST(BrioChainInPlugin, ArbitraryBlockValuesAndRatesNeverBreakTheChain) {
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const int32_t extremes[] = {0, 1, -1, INT32_MIN, INT32_MAX, 16777216, 8388608, 1 << 30, -(1 << 30)};
  const int rates[] = {44100, 0, -44100, 1, 8000, 96000, 400000, INT32_MAX};
  PluginRig rig;
  std::vector<int16_t> buf = noise(2 * 1000, 11, 32768);
  for (int round = 0; round < 300; ++round) {
    ParameterBlock& b = rig.block();
    int32_t* fields = &b.SEAmount;
    for (int f = 0; f < 13; ++f) {
      const uint32_t r = next();
      // r % 3 picks the kind: one of the nine extremes, a value in 0..65535, or a full 32-bit
      // pattern.
      fields[f] = r % 3 == 0 ? extremes[(r >> 8) % 9] : r % 3 == 1 ? static_cast<int32_t>(r >> 16) : static_cast<int32_t>(r);
    }
    b.Bypass = 0;  // would skip everything
    // Every tenth round restarts the chain, 30 times in all through the eight rates. The empty
    // call first moves the new values into the working settings, so start meets them too.
    if (round % 10 == 0) {
      std::vector<int16_t> none;
      rig.plugin.process(none.data(), 0, 2);
      rig.plugin.start(rates[(round / 10) % 8]);
    }
    const int channels = 1 + static_cast<int>(next() % 2);
    // The 2000 samples are 2000 mono or 1000 stereo frames; the buffer is not refilled, so each
    // round feeds on the previous output.
    rig.plugin.process(buf.data(), static_cast<int>(buf.size()) / channels, channels);
  }
  // Back on sane settings after a start, a quiet signal soon comes through without a single
  // clip: nothing of the garbage (NaN in a line or in the averaging memory, which no start
  // resets) keeps the output stuck. A huge value left in that memory dies away within a second.
  rig.block() = remote_default_block();
  std::vector<int16_t> none;
  rig.plugin.process(none.data(), 0, 2);
  rig.plugin.start(44100);
  // 250 blocks of 576 frames are about 3.3 seconds at 44100 Hz, time for leftover values to fade
  // before the clip counter is cleared and watched.
  for (int i = 0; i < 250; ++i) {
    std::vector<int16_t> quiet = noise(2 * 576, 3 + i, 3000);
    rig.plugin.process(quiet.data(), 576, 2);
  }
  rig.block().ClipCount = 0;
  for (int i = 0; i < 150; ++i) {
    std::vector<int16_t> quiet = noise(2 * 576, 300 + i, 3000);
    rig.plugin.process(quiet.data(), 576, 2);
  }
  EXPECT_EQ(rig.block().ClipCount, 0);
}

}  // namespace
