// Speed of the reverb, side by side with FFTW in one run:
//  * the forward and the inverse transform alone against FFTW's in-place complex float transform
//    of the same size;
//  * the whole processing call on a 60 s 44.1 kHz stereo clip with a 30000-frame mono impulse
//    response (N = 65536) against an overlap-save built on FFTW with the same N and block
//    structure, and with a 10 s response (N = 1048576) in steady state.
// Times are thread CPU times. Counters: ratios (FFTW time / cathedra time: above 1 means cathedra is faster), real-time
// factors for 44.1 kHz stereo, and the longest single processing call.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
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

// Runs `body` often enough for a stable figure; the best of several rounds per transform.
template <class F>
double best_time(F body, size_t n) {
  const int reps = static_cast<int>(std::max<size_t>(1, (1u << 22) / n));
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = Clock::now();
    for (int r = 0; r < reps; ++r) body();
    best = std::min(best, seconds_since(t0) / reps);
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
  double ours_fwd = 0, ours_inv = 0, fftw_fwd = 0, fftw_inv = 0;
  for (auto _ : state) {
    ours_fwd = best_time([&] { forward_transform(ours.data(), tables); }, n);
    ours_inv = best_time([&] { inverse_transform(ours.data(), tables); }, n);
    fftw_fwd = best_time([&] { fftwf_execute(forward); }, n);
    fftw_inv = best_time([&] { fftwf_execute(backward); }, n);
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(theirs);
  }
  state.counters["cathedra_fwd_us"] = ours_fwd * 1e6;
  state.counters["cathedra_inv_us"] = ours_inv * 1e6;
  state.counters["fftw_fwd_us"] = fftw_fwd * 1e6;
  state.counters["fftw_inv_us"] = fftw_inv * 1e6;
  // How many times FFTW's time cathedra takes (target: <= 1.6 at 65536, <= 1.0 at 1048576).
  state.counters["slowdown_fwd"] = ours_fwd / fftw_fwd;
  state.counters["slowdown_inv"] = ours_inv / fftw_inv;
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

// Overlap-save on FFTW with the engine's structure: per channel one forward and one backward
// complex transform of N per block of L frames, the product with the response's spectrum, the
// same frame step. The response spectrum carries the 1/N scale.
class FftwOverlapSave {
 public:
  FftwOverlapSave(const std::vector<int16_t>& response, size_t n, size_t size) : n_(n), size_(size), fill_(n) {
    spectrum_ = alloc();
    for (int c = 0; c < 2; ++c) {
      work_[c] = alloc();
      history_[c].assign(size - n, 0);
    }
    forward_ = fftwf_plan_dft_1d(static_cast<int>(size), work_[0], work_[0], FFTW_FORWARD, FFTW_MEASURE);
    backward_ = fftwf_plan_dft_1d(static_cast<int>(size), work_[0], work_[0], FFTW_BACKWARD, FFTW_MEASURE);
    std::fill(&spectrum_[0][0], &spectrum_[0][0] + 2 * size, 0.0f);
    for (size_t i = 0; i < response.size(); ++i) spectrum_[i][0] = static_cast<float>(response[i] / 32768.0 / size);
    fftwf_execute_dft(forward_, spectrum_, spectrum_);
    for (int c = 0; c < 2; ++c) std::fill(&work_[c][0][0], &work_[c][0][0] + 2 * size, 0.0f);
  }
  ~FftwOverlapSave() {
    fftwf_destroy_plan(forward_);
    fftwf_destroy_plan(backward_);
    fftwf_free(spectrum_);
    for (auto* w : work_) fftwf_free(w);
  }
  void process(int16_t* s, int frames) {
    int remaining = frames;
    while (remaining > 0) {
      if (fill_ < size_) {
        const size_t k = std::min<size_t>(size_ - fill_, static_cast<size_t>(remaining));
        for (size_t f = 0; f < k; ++f, ++fill_, s += 2) {
          for (int c = 0; c < 2; ++c) {
            const float v = std::clamp(work_[c][fill_][0], -32768.0f, 32767.0f);
            const int16_t x = s[c];
            s[c] = static_cast<int16_t>(v);
            history_[c][fill_ - n_] = x;
            work_[c][fill_][0] = x;
            work_[c][fill_][1] = 0;
          }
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
    for (int c = 0; c < 2; ++c) {
      fftwf_complex* w = work_[c];
      fftwf_execute_dft(forward_, w, w);
      for (size_t k = 0; k < size_; ++k) {
        const float re = w[k][0] * spectrum_[k][0] - w[k][1] * spectrum_[k][1];
        const float im = w[k][0] * spectrum_[k][1] + w[k][1] * spectrum_[k][0];
        w[k][0] = re;
        w[k][1] = im;
      }
      fftwf_execute_dft(backward_, w, w);
      for (size_t j = 0; j < n_; ++j) {
        w[j][0] = history_[c][block - n_ + j];
        w[j][1] = 0;
      }
    }
    fill_ = n_;
  }

  size_t n_, size_, fill_;
  fftwf_complex* spectrum_;
  fftwf_complex* work_[2];
  std::vector<int16_t> history_[2];
  fftwf_plan forward_, backward_;
};

CathedraPlugin* started_plugin(const std::string& path) {
  auto* plugin = new CathedraPlugin;
  MemorySettings store;
  store.set_string(kCathedraSection, "CathFile", path.c_str());
  plugin->init(store);
  plugin->start(StreamFormat{kRate, 2});
  return plugin;
}

void BM_EngineVsFftwOverlapSave(benchmark::State& state) {
  const size_t response_frames = 30000;
  const std::string path = write_response(response_frames);
  const std::vector<int16_t> clip = music(60 * kRate);
  RunTimes ours, theirs;
  for (auto _ : state) {
    CathedraPlugin* plugin = started_plugin(path);
    std::vector<int16_t> a = clip;
    ours = run_blocks(a, [&](int16_t* s, int frames) { plugin->process(s, frames, 2, kRate); });
    const size_t size = plugin->engine().current()->transform_size();
    delete plugin;
    FftwOverlapSave fftw(decaying_noise(response_frames), response_frames, size);
    std::vector<int16_t> b = clip;
    theirs = run_blocks(b, [&](int16_t* s, int frames) { fftw.process(s, frames); });
  }
  std::remove(path.c_str());
  const double audio = 60.0;
  state.counters["cathedra_realtime_x"] = audio / ours.total;
  state.counters["fftw_realtime_x"] = audio / theirs.total;
  state.counters["throughput_vs_fftw"] = theirs.total / ours.total;  // target >= 0.8
  state.counters["longest_call_ms"] = ours.longest * 1e3;
  state.counters["fftw_longest_call_ms"] = theirs.longest * 1e3;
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
    CathedraPlugin* plugin = started_plugin(path);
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

}  // namespace

BENCHMARK_MAIN();
