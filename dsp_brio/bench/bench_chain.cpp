// Throughput of the effect chain as a real-time factor: seconds of 44.1 kHz stereo audio
// processed per CPU second, on the same 60 s clip the stand-in benchmark renders.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/demo_clip.h"
#include "common/settings_store.h"
#include "common/testing/fake_shared_memory.h"
#include "dsp_brio/brio_plugin.h"
#include "dsp_brio/tests/render_fixture.h"

namespace {

constexpr int kBlockFrames = 576;  // what the player hands over per call

const PcmClip& clip() {
  static const PcmClip c = make_demo_clip(60.0);
  return c;
}

class NullNotifier : public BrioNotifier {
 public:
  void message(const char*) override {}
};

void run_chain(benchmark::State& state, const ParameterBlock& settings) {
  FakeSharedMemorySpace space;
  FakeSharedMemory memory(space);
  BrioPlugin plugin(memory);
  MemorySettings store;
  NullNotifier notify;
  plugin.init(store, notify);
  *static_cast<ParameterBlock*>(static_cast<void*>(space.find("Brio parameters A"))) = settings;
  std::vector<int16_t> none;
  plugin.process(none.data(), 0, 2);  // adopt the block before the start places the heads
  const PcmClip& in = clip();
  std::vector<int16_t> buf;
  for (auto _ : state) {
    state.PauseTiming();
    buf = in.samples;
    plugin.start(in.sample_rate);
    state.ResumeTiming();
    const int frames = static_cast<int>(in.frames());
    for (int done = 0; done < frames; done += kBlockFrames)
      plugin.process(buf.data() + static_cast<size_t>(done) * 2, std::min(kBlockFrames, frames - done), 2);
    benchmark::DoNotOptimize(buf.data());
  }
  const double seconds = static_cast<double>(in.frames()) / in.sample_rate;
  state.counters["realtime_x"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BrioDefaults(benchmark::State& state) { run_chain(state, remote_default_block()); }

void BM_BrioEverySection(benchmark::State& state) { run_chain(state, render_fixture::every_section()); }

// One section at a time on top of neutral settings, to see where the time goes.
using render_fixture::with;
using P = ParameterBlock;
ParameterBlock neutral() { return with({{&P::RVBAmount, 0}, {&P::QGain, 12288}}); }
void BM_BrioNeutral(benchmark::State& state) { run_chain(state, neutral()); }
void BM_BrioSpeedOnly(benchmark::State& state) { run_chain(state, with({{&P::Speed, 12582912}}, neutral())); }
void BM_BrioPitchOnly(benchmark::State& state) { run_chain(state, with({{&P::PSSemitones, 14}}, neutral())); }
void BM_BrioReverbOnly(benchmark::State& state) {
  run_chain(state, with({{&P::RVBAmount, 12000}, {&P::RVB3D, 1}}, neutral()));
}
void BM_BrioDitherOnly(benchmark::State& state) { run_chain(state, with({{&P::QDither, 1}}, neutral())); }

}  // namespace

BENCHMARK(BM_BrioNeutral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrioSpeedOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrioPitchOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrioReverbOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrioDitherOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrioDefaults)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BrioEverySection)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
