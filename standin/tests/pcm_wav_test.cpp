#include "standin/pcm_wav.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "common/byte_order.h"
#include "standin/demo_clip.h"

// The largest single allocation since the last reset: the reader must size what it holds by the
// bytes that are really in the file, not by what a header claims.
namespace {
std::atomic<size_t> g_largest_allocation{0};
}  // namespace

void* operator new(size_t n) {
  size_t seen = g_largest_allocation.load();
  while (n > seen && !g_largest_allocation.compare_exchange_weak(seen, n)) {
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Out of line, so that the compiler does not see a new-ed pointer reach free() and warn.
[[gnu::noinline]] void release_allocation(void* p) noexcept { std::free(p); }
void operator delete(void* p) noexcept { release_allocation(p); }
void operator delete(void* p, size_t) noexcept { release_allocation(p); }

namespace {

// Runs `parse` and returns the largest single allocation it made.
template <class F>
size_t largest_allocation_of(F&& parse) {
  g_largest_allocation = 0;
  parse();
  return g_largest_allocation.load();
}

std::vector<unsigned char> to_bytes(const PcmClip& clip) {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  EXPECT_TRUE(write_pcm_wav(f, clip));
  std::fclose(f);
  std::vector<unsigned char> bytes(buf, buf + len);
  free(buf);
  return bytes;
}

bool parse(std::vector<unsigned char> bytes, PcmClip& clip, std::string& error) {
  if (bytes.empty()) bytes.push_back(0);  // fmemopen wants a non-empty buffer
  std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  const bool ok = read_pcm_wav(f, clip, error);
  std::fclose(f);
  return ok;
}

TEST(PcmWav, RoundTripsMonoAndStereo) {
  for (int ch : {1, 2}) {
    PcmClip in;
    in.channels = ch;
    in.sample_rate = 22050;
    in.samples = {0, 1, -1, 32767, -32768, 1234};
    PcmClip out;
    std::string error;
    ASSERT_TRUE(parse(to_bytes(in), out, error)) << error;
    EXPECT_EQ(out.channels, ch);
    EXPECT_EQ(out.sample_rate, 22050);
    EXPECT_EQ(out.samples, in.samples);
  }
}

TEST(PcmWav, SaysWhatItRejects) {
  PcmClip good;
  good.samples = {1, 2, 3, 4};
  const auto base = to_bytes(good);
  struct Case {
    size_t offset;
    unsigned char value;
    const char* expected;
  } cases[] = {
      {0, 'X', "not a WAV file"},
      {20, 3, "only PCM"},
      {34, 8, "only 16-bit"},
      {22, 3, "only mono or stereo"},
  };
  for (const auto& c : cases) {
    auto bytes = base;
    bytes[c.offset] = c.value;
    PcmClip out;
    std::string error;
    EXPECT_FALSE(parse(bytes, out, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(PcmWav, TruncatedAndFlippedFilesNeverCrash) {
  const auto base = to_bytes(make_demo_clip(0.01));
  for (size_t len = 0; len < 60; ++len) {
    PcmClip out;
    std::string error;
    parse(std::vector<unsigned char>(base.begin(), base.begin() + len), out, error);
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    auto bytes = base;
    for (int k = 0; k < 4; ++k) bytes[rng() % 48] = static_cast<unsigned char>(rng());
    PcmClip out;
    std::string error;
    bool ok = false;
    const size_t largest = largest_allocation_of([&] { ok = parse(bytes, out, error); });
    // Nothing held is larger than the file itself (plus the error text).
    EXPECT_LE(largest, bytes.size() + 64) << "flip set " << i;
    if (ok) {
      EXPECT_LE(out.samples.size() * 2, bytes.size());
    }
  }
}

// A header that claims far more sample bytes than the file holds: the clip is what is there,
// and no buffer of the claimed size is ever made.
TEST(PcmWav, ClaimedDataSizeBeyondTheFileIsCutToTheBytesPresent) {
  PcmClip small;
  small.samples = {10, -20, 30, -40};
  struct Case {
    uint32_t claimed;
    size_t present_bytes;
  } cases[] = {{256u << 20, 8}, {256u << 20, 0}, {0x7FFFFFF0u, 6}, {1000, 8}};
  for (const Case& c : cases) {
    auto bytes = to_bytes(small);
    bytes.resize(44 + c.present_bytes);
    write_u32le(bytes.data() + 40, c.claimed);
    PcmClip out;
    std::string error;
    bool ok = false;
    const size_t largest = largest_allocation_of([&] { ok = parse(bytes, out, error); });
    EXPECT_LE(largest, 4096u) << "claimed " << c.claimed;
    if (c.claimed > (1u << 30)) continue;  // beyond what the stand-in holds: refused either way
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(out.samples.size(), c.present_bytes / 4 * 2) << "whole frames of what is there";
  }
}

TEST(DemoClip, IsDeterministicStereoAndAudible) {
  const PcmClip a = make_demo_clip(0.5), b = make_demo_clip(0.5);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.frames(), 22050u);
  int peak = 0;
  for (int16_t s : a.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 8000);
  EXPECT_LT(peak, 32767);
}

}  // namespace
