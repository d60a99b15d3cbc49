// The pad engine mixing a looping sound over the music, as the player drives it (576-frame
// blocks of 44.1 kHz stereo), reported as a real-time factor.
#include <benchmark/benchmark.h>

#include "tests/pad_rig.h"

namespace {

void run_pad(benchmark::State& state, uint32_t sound_rate, int sound_channels) {
  padtest::Rig rig;
  std::vector<int16_t> sound(44100 * sound_channels);
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<int16_t>((i * 131) % 20000 - 10000);
  rig.put(1, wavtest::wav16(static_cast<uint16_t>(sound_channels), sound_rate, sound));
  rig.settings.multiple = 1;
  rig.settings.delay = 14000;  // ~630 ms, shorter than the 1 s sound: every repeat cuts the last
  rig.settings.falloff = 100;
  rig.settings.mix_volume = 80;
  rig.init();
  rig.engine.trigger_slot(1, false);
  constexpr int kBlock = 576;
  constexpr int kBlocks = 2000;  // about 26 s of music
  std::vector<int16_t> music(kBlock * 2);
  for (size_t i = 0; i < music.size(); ++i) music[i] = static_cast<int16_t>(i * 7);
  std::vector<int16_t> block(music.size());
  for (auto _ : state) {
    for (int b = 0; b < kBlocks; ++b) {
      std::copy(music.begin(), music.end(), block.begin());
      rig.engine.process(block.data(), kBlock, 2, 44100);
      benchmark::DoNotOptimize(block.data());
    }
  }
  const double audio_seconds = static_cast<double>(kBlocks) * kBlock / 44100.0;
  state.counters["realtime_x"] =
      benchmark::Counter(audio_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PadLoopStereo44k(benchmark::State& s) { run_pad(s, 44100, 2); }
void BM_PadLoopMono22k(benchmark::State& s) { run_pad(s, 22050, 1); }
BENCHMARK(BM_PadLoopStereo44k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PadLoopMono22k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
