// LZSS decode throughput for a 1 MB Intel HEX image: in memory, and through the unpacker's
// 32000-byte file buffers with real temporary files, against memcpy of the same size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "flashtool/lzss.h"
#include "tests/hex_fixture.h"

namespace {

// packed is made from hex, so hex must stay declared first.
struct Fixture {
  std::string hex = make_intel_hex(1 << 20, 11);
  std::vector<uint8_t> packed =
      lzss_encode({reinterpret_cast<const uint8_t*>(hex.data()), hex.size()});
};

const Fixture& fixture() {
  // Built on the first call and shared afterwards. Each benchmark calls fixture() ahead of its
  // timed loop, so generating and packing the image is never measured.
  static const Fixture f;
  return f;
}

void report(benchmark::State& state, size_t bytes_out) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_out));
  state.counters["MB_out"] = static_cast<double>(bytes_out) / 1e6;
  // Packed size over plain size: a smaller number means better compression. It describes the
  // shared input, so it is the same for all the benchmarks, memcpy included.
  state.counters["ratio"] = static_cast<double>(fixture().packed.size()) / static_cast<double>(bytes_out);
}

void BM_MemcpySameSize(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<uint8_t> out(f.hex.size());
  for (auto _ : state) {
    std::memcpy(out.data(), f.hex.data(), f.hex.size());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the copied bytes as used, so it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  report(state, f.hex.size());
}

// The textbook decoder (a 4096-byte ring, one byte at a time) as a yardstick for the same input.
size_t textbook_decode(const uint8_t* in, size_t n, uint8_t* out) {
  uint8_t ring[4096] = {};
  // 4078 is 4096 - 18, and 18 is the longest match (15 + 3). With flags at 0 the first pass loads
  // a flag byte at once.
  unsigned r = 4078, flags = 0;
  size_t i = 0, o = 0;
  for (;;) {
    // The 0xff00 set on loading counts the items: each shift moves one of its ones into bit 8, and
    // on the eighth shift a zero arrives there. One flag byte thus serves eight items, lowest bit
    // first, before the next is read.
    if (((flags >>= 1) & 256) == 0) {
      if (i >= n) break;
      flags = in[i++] | 0xff00u;
    }
    if (flags & 1) {
      if (i >= n) break;
      out[o++] = ring[r] = in[i++];
      r = (r + 1) & 4095;
    } else {
      if (i + 1 >= n) break;
      // The 12-bit position takes its upper four bits from the second byte, whose lower four hold
      // the length. Bytes 0x12 0x34 give position 0x312 and length 4 + 3 = 7.
      const unsigned position = in[i] | ((in[i + 1] & 0xf0u) << 4), length = (in[i + 1] & 15u) + 3;
      i += 2;
      for (unsigned k = 0; k < length; ++k) {
        // Going byte by byte lets a match read what it has just written: a position one behind r
        // repeats the last byte.
        out[o++] = ring[r] = ring[(position + k) & 4095];
        r = (r + 1) & 4095;
      }
    }
  }
  return o;
}

void BM_TextbookRingDecoder(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<uint8_t> out(f.hex.size());
  size_t n = 0;
  for (auto _ : state) {
    n = textbook_decode(f.packed.data(), f.packed.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  // Only the length is checked here; the in-memory benchmark below compares the contents as well.
  if (n != f.hex.size()) state.SkipWithError("wrong output");
  report(state, f.hex.size());
}

void BM_LzssDecodeInMemory(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<uint8_t> out(f.hex.size());
  size_t n = 0;
  for (auto _ : state) {
    n = lzss_decode_into(f.packed, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  if (n != f.hex.size() || std::memcmp(out.data(), f.hex.data(), n) != 0) state.SkipWithError("wrong output");
  report(state, f.hex.size());
}

// Archive file in, HEX file out, both real files in the temporary folder, as the unpacker runs.
void BM_LzssDecodeThroughFiles(benchmark::State& state) {
  const Fixture& f = fixture();
  const auto dir = std::filesystem::temp_directory_path();
  // The process id in the names keeps benchmarks running at the same time off each other's files.
  const std::string archive = (dir / ("bench_lzss_in_" + std::to_string(::getpid()))).string();
  const std::string output = (dir / ("bench_lzss_out_" + std::to_string(::getpid()))).string();
  if (std::FILE* a = std::fopen(archive.c_str(), "wb")) {
    std::fwrite(f.packed.data(), 1, f.packed.size(), a);
    std::fclose(a);
  }
  uint64_t produced = 0;
  double seconds = 0;
  for (auto _ : state) {
    // The clock covers opening and closing, so flushing the output's last buffer counts as part of
    // the work.
    const auto started = std::chrono::steady_clock::now();
    std::FILE* in = std::fopen(archive.c_str(), "rb");
    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (!in || !out) {
      state.SkipWithError("cannot open the temporary files");
      break;
    }
    produced = lzss_decode_stream(in, out).bytes_out;
    std::fclose(in);
    std::fclose(out);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  if (produced != f.hex.size()) state.SkipWithError("wrong output size");
  std::filesystem::remove(archive);
  std::filesystem::remove(output);
  report(state, f.hex.size());
  // Milliseconds of wall time per megabyte (10^6 bytes) of output, opening and closing included.
  if (state.iterations() > 0) {
    // For example, 0.1 s over 50 iterations is 2 ms each; with 2,000,000 bytes of output that
    // makes 1 ms per MB.
    state.counters["ms_per_MB"] = seconds * 1e3 / static_cast<double>(state.iterations()) /
                                  (static_cast<double>(f.hex.size()) / 1e6);
  }
}

BENCHMARK(BM_MemcpySameSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookRingDecoder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LzssDecodeInMemory)->Unit(benchmark::kMicrosecond);
// Time spent waiting for files is not CPU time, so the rates here are based on wall time.
BENCHMARK(BM_LzssDecodeThroughFiles)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
