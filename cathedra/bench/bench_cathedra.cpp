// Speed of the reverb, side by side with FFTW in one run:
//  * the forward and the inverse transform alone against FFTW's in-place complex float transform
//    of the same size (FFTW plans with FFTW_MEASURE and uses the vector instructions it finds;
//    the transform uses AVX where the processor has it, SSE2 otherwise, and both are shown);
//  * the whole processing call on a 60 s 44.1 kHz stereo clip with a 30000-frame mono impulse
//    response (N = 65536) against an overlap-save built on FFTW the way a careful user writes it:
//    both real channels packed into one complex transform (left in the real parts, right in the
//    imaginary parts), as the engine does, so a block costs one forward and one inverse transform
//    on both sides; and with a 10 s response (N = 1048576) in steady state.
// Times are thread CPU times, the best of many rounds, the two sides measured alternately so that
// both see the same load on a shared machine. Counters: times in microseconds, ratios (FFTW time /
// cathedra time for the whole call: above 1 means cathedra is faster; cathedra time / FFTW time
// for a transform: at most 1 means cathedra is as fast), real-time factors for 44.1 kHz stereo,
// and the longest single processing call.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "cathedra/cathedra_plugin.h"
#include "cathedra/transform.h"
#include "common/wav_file.h"

namespace {

// Thread CPU time: the machine is shared, and time spent on other processes is not ours.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
};

double seconds_since(double t0) { return Clock::now() - t0; }

void fill_random(Complex* x, size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (size_t i = 0; i < n; ++i) x[i] = {d(rng), d(rng)};
}

// Alternates the bodies, each run often enough to take about a millisecond per round, and keeps
// each one's best round: the least disturbed measurement of it on a shared machine.
template <size_t Count>
std::array<double, Count> best_times(const std::array<std::function<void()>, Count>& bodies, size_t n,
                                     int rounds) {
  const int reps = static_cast<int>(std::max<size_t>(1, (size_t{1} << 20) / n));
  std::array<double, Count> best;
  best.fill(1e30);
  for (int round = 0; round < rounds; ++round) {
    for (size_t b = 0; b < Count; ++b) {
      const auto t0 = Clock::now();
      for (int r = 0; r < reps; ++r) bodies[b]();
      best[b] = std::min(best[b], seconds_since(t0) / reps);
    }
  }
  return best;
}

void BM_TransformVsFftw(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  TransformTables tables;
  tables.create(n);
  ComplexBuffer ours(n);
  auto* theirs = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * n));
  fftwf_plan forward = fftwf_plan_dft_1d(static_cast<int>(n), theirs, theirs, FFTW_FORWARD, FFTW_MEASURE);
  fftwf_plan backward = fftwf_plan_dft_1d(static_cast<int>(n), theirs, theirs, FFTW_BACKWARD, FFTW_MEASURE);
  fill_random(ours.data(), n, 1);
  std::memcpy(theirs, ours.data(), n * sizeof(Complex));
  const TransformKernel best = best_transform_kernel();
  std::array<double, 6> t{};
  for (auto _ : state) {
    t = best_times<6>({[&] { forward_transform(ours.data(), tables, best); },
                       [&] { inverse_transform(ours.data(), tables, best); },
                       [&] { fftwf_execute(forward); },
                       [&] { fftwf_execute(backward); },
                       [&] { forward_transform(ours.data(), tables, TransformKernel::sse2); },
                       [&] { inverse_transform(ours.data(), tables, TransformKernel::sse2); }},
                      n, 50);
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(theirs);
  }
  state.counters["cathedra_fwd_us"] = t[0] * 1e6;
  state.counters["cathedra_inv_us"] = t[1] * 1e6;
  state.counters["fftw_fwd_us"] = t[2] * 1e6;
  state.counters["fftw_inv_us"] = t[3] * 1e6;
  // How many times FFTW's time cathedra takes (target at 65536: at most 1.0).
  state.counters["slowdown_fwd"] = t[0] / t[2];
  state.counters["slowdown_inv"] = t[1] / t[3];
  // The same with the SSE2 passes, which processors without AVX run.
  state.counters["sse2_slowdown_fwd"] = t[4] / t[2];
  state.counters["sse2_slowdown_inv"] = t[5] / t[3];
  state.SetLabel(best == TransformKernel::avx ? "avx" : "sse2");
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(backward);
  fftwf_free(theirs);
}
BENCHMARK(BM_TransformVsFftw)->Arg(4096)->Arg(65536)->Arg(1048576)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- whole engine ----

constexpr int kRate = 44100;
constexpr int kBlock = 576;

std::vector<int16_t> music(size_t frames) {
  std::vector<int16_t> s(frames * 2);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> noise(-2000, 2000);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[2 * i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 220 * t) + noise(rng));
    s[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 330 * t) + noise(rng));
  }
  return s;
}

std::vector<int16_t> decaying_noise(size_t frames) {
  std::vector<int16_t> s(frames);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> d(-1, 1);
  for (size_t i = 0; i < frames; ++i) s[i] = static_cast<int16_t>(20000 * d(rng) * std::exp(-5.0 * i / frames));
  return s;
}

std::string write_response(size_t frames) {
  const std::string path = "/tmp/bench_cathedra_ir_" + std::to_string(getpid()) + "_" + std::to_string(frames) + ".wav";
  const std::vector<int16_t> s = decaying_noise(frames);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  write_wav_header(f, 1, kRate, static_cast<uint32_t>(s.size() * 2));
  std::fseek(f, static_cast<long>(kWavHeaderBytes), SEEK_SET);
  std::fwrite(s.data(), 2, s.size(), f);
  std::fclose(f);
  return path;
}

// Every processing call over the clip; returns the total and the longest call.
struct RunTimes {
  double total = 0, longest = 0;
};

template <class Process>
RunTimes run_blocks(std::vector<int16_t>& clip, Process process) {
  RunTimes r;
  const size_t frames = clip.size() / 2;
  for (size_t done = 0; done < frames; done += kBlock) {
    const int count = static_cast<int>(std::min<size_t>(kBlock, frames - done));
    const auto t0 = Clock::now();
    process(clip.data() + done * 2, count);
    const double s = seconds_since(t0);
    r.total += s;
    r.longest = std::max(r.longest, s);
  }
  return r;
}

// Overlap-save on FFTW with the engine's structure and its packing: per block of L frames one
// forward and one backward complex transform of N with the left channel in the real parts and the
// right one in the imaginary parts, the product with the (real) response's spectrum, the same
// frame step. The response spectrum carries the 1/N scale.
class FftwOverlapSave {
 public:
  FftwOverlapSave(const std::vector<int16_t>& response, size_t n, size_t size) : n_(n), size_(size), fill_(n) {
    spectrum_ = alloc();
    work_ = alloc();
    for (auto& h : history_) h.assign(size - n, 0);
    forward_ = fftwf_plan_dft_1d(static_cast<int>(size), work_, work_, FFTW_FORWARD, FFTW_MEASURE);
    backward_ = fftwf_plan_dft_1d(static_cast<int>(size), work_, work_, FFTW_BACKWARD, FFTW_MEASURE);
    std::fill(&spectrum_[0][0], &spectrum_[0][0] + 2 * size, 0.0f);
    for (size_t i = 0; i < response.size(); ++i) spectrum_[i][0] = static_cast<float>(response[i] / 32768.0 / size);
    fftwf_execute_dft(forward_, spectrum_, spectrum_);
    std::fill(&work_[0][0], &work_[0][0] + 2 * size, 0.0f);
  }
  ~FftwOverlapSave() {
    fftwf_destroy_plan(forward_);
    fftwf_destroy_plan(backward_);
    fftwf_free(spectrum_);
    fftwf_free(work_);
  }
  void process(int16_t* s, int frames) {
    int remaining = frames;
    while (remaining > 0) {
      if (fill_ < size_) {
        const size_t k = std::min<size_t>(size_ - fill_, static_cast<size_t>(remaining));
        for (size_t f = 0; f < k; ++f, ++fill_, s += 2) {
          fftwf_complex& w = work_[fill_];
          const int16_t left = s[0], right = s[1];
          s[0] = static_cast<int16_t>(std::clamp(w[0], -32768.0f, 32767.0f));
          s[1] = static_cast<int16_t>(std::clamp(w[1], -32768.0f, 32767.0f));
          history_[0][fill_ - n_] = left;
          history_[1][fill_ - n_] = right;
          w[0] = left;
          w[1] = right;
        }
        remaining -= static_cast<int>(k);
      } else {
        convolve();
      }
    }
  }

 private:
  fftwf_complex* alloc() { return static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_)); }
  void convolve() {
    const size_t block = size_ - n_;
    fftwf_complex* w = work_;
    fftwf_execute_dft(forward_, w, w);
    for (size_t k = 0; k < size_; ++k) {
      const float re = w[k][0] * spectrum_[k][0] - w[k][1] * spectrum_[k][1];
      const float im = w[k][0] * spectrum_[k][1] + w[k][1] * spectrum_[k][0];
      w[k][0] = re;
      w[k][1] = im;
    }
    fftwf_execute_dft(backward_, w, w);
    for (size_t j = 0; j < n_; ++j) {
      w[j][0] = history_[0][block - n_ + j];
      w[j][1] = history_[1][block - n_ + j];
    }
    fill_ = n_;
  }

  size_t n_, size_, fill_;
  fftwf_complex* spectrum_;
  fftwf_complex* work_;
  std::vector<int16_t> history_[2];
  fftwf_plan forward_, backward_;
};

CathedraPlugin* started_plugin(const std::string& path, int low_latency) {
  auto* plugin = new CathedraPlugin;
  MemorySettings store;
  store.set_string(kCathedraSection, "CathFile", path.c_str());
  store.set_int(kCathedraSection, "CathLowLatency", low_latency);
  plugin->init(store);
  plugin->start(StreamFormat{kRate, 2});
  return plugin;
}

// Both sides over the whole clip, alternately, several times; the best pass of each counts.
void BM_EngineVsFftwOverlapSave(benchmark::State& state) {
  const size_t response_frames = 30000;
  const std::string path = write_response(response_frames);
  const std::vector<int16_t> clip = music(60 * kRate);
  RunTimes ours{1e30, 0}, theirs{1e30, 0};
  int largest_difference = 0;
  for (auto _ : state) {
    CathedraPlugin* plugin = started_plugin(path, 0);
    // The first processing call takes over the prepared engine.
    std::vector<int16_t> silence(2 * kBlock, 0);
    plugin->process(silence.data(), kBlock, 2, kRate);
    const size_t size = plugin->engine().current()->transform_size();
    FftwOverlapSave fftw(decaying_noise(response_frames), response_frames, size);
    for (int pass = 0; pass < 5; ++pass) {
      std::vector<int16_t> a = clip;
      const RunTimes o = run_blocks(a, [&](int16_t* s, int frames) { plugin->process(s, frames, 2, kRate); });
      std::vector<int16_t> b = clip;
      const RunTimes f = run_blocks(b, [&](int16_t* s, int frames) { fftw.process(s, frames); });
      if (o.total < ours.total) ours = o;
      if (f.total < theirs.total) theirs = f;
      // Both compute the same reverb: their outputs agree to within rounding.
      for (size_t i = 0; i < a.size(); ++i) largest_difference = std::max(largest_difference, std::abs(a[i] - b[i]));
    }
    delete plugin;
  }
  std::remove(path.c_str());
  const double audio = 60.0;
  state.counters["cathedra_realtime_x"] = audio / ours.total;
  state.counters["fftw_realtime_x"] = audio / theirs.total;
  state.counters["throughput_vs_fftw"] = theirs.total / ours.total;  // target >= 1.0
  state.counters["longest_call_ms"] = ours.longest * 1e3;
  state.counters["fftw_longest_call_ms"] = theirs.longest * 1e3;
  state.counters["largest_difference"] = largest_difference;
}
BENCHMARK(BM_EngineVsFftwOverlapSave)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 10 s response: N = 1048576, one convolution every L = 607576 frames. Steady state: the clip
// runs through once to fill the pipeline, then the figures are taken over a second run.
void BM_EngineLongResponse(benchmark::State& state) {
  const size_t response_frames = 10 * kRate;
  const std::string path = write_response(response_frames);
  const std::vector<int16_t> clip = music(60 * kRate);
  RunTimes ours;
  size_t size = 0;
  for (auto _ : state) {
    CathedraPlugin* plugin = started_plugin(path, 0);
    std::vector<int16_t> warm = clip;
    run_blocks(warm, [&](int16_t* s, int frames) { plugin->process(s, frames, 2, kRate); });
    std::vector<int16_t> a = clip;
    ours = run_blocks(a, [&](int16_t* s, int frames) { plugin->process(s, frames, 2, kRate); });
    size = plugin->engine().current()->transform_size();
    delete plugin;
  }
  std::remove(path.c_str());
  state.counters["transform_size"] = static_cast<double>(size);
  state.counters["cathedra_realtime_x"] = 60.0 / ours.total;  // target >= 400
  state.counters["longest_call_ms"] = ours.longest * 1e3;
}
BENCHMARK(BM_EngineLongResponse)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the low-latency engine ----

// The yardstick for a low-latency reverb: a uniformly partitioned convolver on FFTW, as a careful
// user writes one. Blocks of kPartition frames (its latency), real transforms of twice that per
// channel, a delay line of input spectra and one product per partition for every block.
class FftwUniformPartitioned {
 public:
  static constexpr size_t kPartition = 512;
  static constexpr size_t kBins = kPartition + 1;

  explicit FftwUniformPartitioned(const std::vector<int16_t>& response)
      : partitions_((response.size() + kPartition - 1) / kPartition) {
    time_ = fftwf_alloc_real(2 * kPartition);
    bins_ = fftwf_alloc_complex(kBins);
    forward_ = fftwf_plan_dft_r2c_1d(2 * kPartition, time_, bins_, FFTW_MEASURE);
    backward_ = fftwf_plan_dft_c2r_1d(2 * kPartition, bins_, time_, FFTW_MEASURE);
    spectra_.resize(partitions_ * kBins);
    for (size_t p = 0; p < partitions_; ++p) {
      std::fill(time_, time_ + 2 * kPartition, 0.0f);
      for (size_t j = 0; j < kPartition && p * kPartition + j < response.size(); ++j)
        time_[j] = static_cast<float>(response[p * kPartition + j] / 32768.0 / (2 * kPartition));
      fftwf_execute(forward_);
      for (size_t k = 0; k < kBins; ++k) spectra_[p * kBins + k] = {bins_[k][0], bins_[k][1]};
    }
    for (int c = 0; c < 2; ++c) {
      delay_line_[c].assign(partitions_ * kBins, {0.0f, 0.0f});
      window_[c].assign(2 * kPartition, 0.0f);
      output_[c].assign(kPartition, 0.0f);
    }
  }
  ~FftwUniformPartitioned() {
    fftwf_destroy_plan(forward_);
    fftwf_destroy_plan(backward_);
    fftwf_free(time_);
    fftwf_free(bins_);
  }
  void process(int16_t* s, int frames) {
    for (int f = 0; f < frames; ++f, s += 2) {
      for (int c = 0; c < 2; ++c) {
        window_[c][kPartition + fill_] = s[c];
        s[c] = static_cast<int16_t>(std::clamp(output_[c][fill_], -32768.0f, 32767.0f));
      }
      if (++fill_ == kPartition) convolve();
    }
  }

 private:
  void convolve() {
    newest_ = (newest_ + 1) % partitions_;
    for (int c = 0; c < 2; ++c) {
      std::copy(window_[c].begin(), window_[c].end(), time_);
      fftwf_execute(forward_);
      Complex* line = delay_line_[c].data();
      for (size_t k = 0; k < kBins; ++k) line[newest_ * kBins + k] = {bins_[k][0], bins_[k][1]};
      std::vector<Complex> sum(kBins, Complex{0.0f, 0.0f});
      for (size_t p = 0; p < partitions_; ++p) {
        const Complex* x = line + ((newest_ + partitions_ - p) % partitions_) * kBins;
        const Complex* h = spectra_.data() + p * kBins;
        for (size_t k = 0; k < kBins; ++k) {
          sum[k].re += x[k].re * h[k].re - x[k].im * h[k].im;
          sum[k].im += x[k].re * h[k].im + x[k].im * h[k].re;
        }
      }
      for (size_t k = 0; k < kBins; ++k) bins_[k][0] = sum[k].re, bins_[k][1] = sum[k].im;
      fftwf_execute(backward_);
      std::copy(time_ + kPartition, time_ + 2 * kPartition, output_[c].begin());
      std::copy(window_[c].begin() + kPartition, window_[c].end(), window_[c].begin());
    }
    fill_ = 0;
  }

  size_t partitions_, newest_ = 0, fill_ = 0;
  float* time_;
  fftwf_complex* bins_;
  fftwf_plan forward_, backward_;
  std::vector<Complex> spectra_;
  std::vector<Complex> delay_line_[2];
  std::vector<float> window_[2], output_[2];
};

// The low-latency engine beside the one-partition engine and the FFTW yardstick, on a 30 s clip
// with a response of state.range(0) frames. The engines run the clip once to reach their steady
// state; then each side's best of two passes counts (the yardstick's costs are the same from its
// first block on: one pass). Counters: real-time factors for 44.1 kHz stereo, the longest
// processing call in ms beside the budget (a quarter of a 576-frame block: 3.27 ms), and
// the low-latency engine's time as a multiple of the one-partition engine's (goal: at most 2).
void BM_LowLatencyEngine(benchmark::State& state) {
  const size_t response_frames = static_cast<size_t>(state.range(0));
  const std::string path = write_response(response_frames);
  const double seconds = 30.0;
  const std::vector<int16_t> clip = music(static_cast<size_t>(seconds * kRate));
  RunTimes one{1e30, 0}, low{1e30, 0}, yardstick{1e30, 0};
  size_t levels = 0;
  for (auto _ : state) {
    for (int low_latency : {0, 1}) {
      CathedraPlugin* plugin = started_plugin(path, low_latency);
      auto pass = [&] {
        std::vector<int16_t> a = clip;
        return run_blocks(a, [&](int16_t* s, int frames) { plugin->process(s, frames, 2, kRate); });
      };
      pass();
      RunTimes& best = low_latency ? low : one;
      for (int round = 0; round < 2; ++round) {
        const RunTimes r = pass();
        if (r.total < best.total) best = r;
      }
      if (low_latency) levels = plugin->engine().current()->partitioned()->levels();
      delete plugin;
    }
    FftwUniformPartitioned fftw(decaying_noise(response_frames));
    std::vector<int16_t> b = clip;
    yardstick = run_blocks(b, [&](int16_t* s, int frames) { fftw.process(s, frames); });
  }
  std::remove(path.c_str());
  state.counters["levels"] = static_cast<double>(levels);
  state.counters["low_latency_realtime_x"] = seconds / low.total;
  state.counters["one_partition_realtime_x"] = seconds / one.total;
  state.counters["fftw_uniform_realtime_x"] = seconds / yardstick.total;
  state.counters["low_vs_one_partition_time"] = low.total / one.total;  // goal <= 2
  state.counters["low_vs_fftw_uniform_time"] = low.total / yardstick.total;
  state.counters["low_latency_longest_ms"] = low.longest * 1e3;  // goal <= 3.27
  state.counters["one_partition_longest_ms"] = one.longest * 1e3;
  state.counters["fftw_uniform_longest_ms"] = yardstick.longest * 1e3;
}
BENCHMARK(BM_LowLatencyEngine)->Arg(30000)->Arg(10 * kRate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
