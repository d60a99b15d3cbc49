#include "common/pcm_wav.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "common/byte_order.h"
#include "common/demo_clip.h"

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

// A RIFF WAVE file of the given "fmt " body, optional chunks before the data, and the data bytes.
// Appends by resize and copy (vector::insert trips false bounds warnings in GCC 12).
void append(std::vector<unsigned char>& out, const unsigned char* bytes, size_t count) {
  const size_t at = out.size();
  out.resize(at + count);
  if (count) std::memcpy(out.data() + at, bytes, count);
}

std::vector<unsigned char> wav_of(const std::vector<unsigned char>& fmt, const std::vector<unsigned char>& data,
                                  const std::vector<unsigned char>& before_data = {}) {
  const unsigned char head[20] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0, 0, 0};
  std::vector<unsigned char> out;
  append(out, head, sizeof head);
  write_u32le(out.data() + 16, static_cast<uint32_t>(fmt.size()));
  append(out, fmt.data(), fmt.size());
  append(out, before_data.data(), before_data.size());
  const unsigned char data_head[8] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
  append(out, data_head, sizeof data_head);
  write_u32le(out.data() + out.size() - 4, static_cast<uint32_t>(data.size()));
  append(out, data.data(), data.size());
  write_u32le(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

// The 16 bytes every "fmt " chunk starts with; `subformat` > 0 makes the 40-byte extensible form
// (tag 0xFFFE) whose subformat GUID names that audio format.
std::vector<unsigned char> fmt_of(uint16_t tag, uint16_t channels, uint16_t bits, int subformat = -1) {
  std::vector<unsigned char> f(subformat >= 0 ? 40 : 16);
  const uint32_t rate = 44100, align = channels * bits / 8u;
  write_u16le(f.data(), subformat >= 0 ? 0xFFFE : tag);
  write_u16le(f.data() + 2, channels);
  write_u32le(f.data() + 4, rate);
  write_u32le(f.data() + 8, rate * align);
  write_u16le(f.data() + 12, static_cast<uint16_t>(align));
  write_u16le(f.data() + 14, bits);
  if (subformat >= 0) {
    const unsigned char tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    write_u16le(f.data() + 16, 22);
    write_u16le(f.data() + 18, bits);
    write_u32le(f.data() + 20, channels == 2 ? 3u : 4u);
    write_u16le(f.data() + 24, static_cast<uint16_t>(subformat));
    std::memcpy(f.data() + 26, tail, sizeof tail);
  }
  return f;
}

TEST(PcmWav, ReadsSixteenBitPcmWithEitherFormatTag) {
  const std::vector<unsigned char> data = {1, 0, 2, 0, 0xFF, 0xFF, 0, 0x80};
  for (const auto& fmt : {fmt_of(1, 2, 16), fmt_of(0, 2, 16, 1)}) {
    PcmClip out;
    std::string error;
    ASSERT_TRUE(parse(wav_of(fmt, data), out, error)) << error;
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.sample_rate, 44100);
    EXPECT_EQ(out.samples, (std::vector<int16_t>{1, 2, -1, -32768}));
    EXPECT_EQ(shortfall_note(out), "");
  }
}

TEST(PcmWav, SaysWhatAFileHoldsThatItDoesNotPlay) {
  PcmClip good;
  good.samples = {1, 2, 3, 4};
  auto not_riff = to_bytes(good);
  not_riff[0] = 'X';
  const std::vector<unsigned char> data(48, 0);
  const struct {
    std::vector<unsigned char> bytes;
    const char* expected;
  } cases[] = {
      {not_riff, "not a WAV file: no RIFF/WAVE header, or no fmt chunk before the data"},
      {wav_of(fmt_of(1, 2, 24), data), "24-bit PCM: only 16-bit PCM is played"},
      {wav_of(fmt_of(0, 2, 24, 1), data), "24-bit PCM: only 16-bit PCM is played"},
      {wav_of(fmt_of(1, 1, 8), data), "8-bit PCM: only 16-bit PCM is played"},
      {wav_of(fmt_of(3, 2, 32), data), "32-bit float: only 16-bit PCM is played"},
      {wav_of(fmt_of(0, 2, 32, 3), data), "32-bit float: only 16-bit PCM is played"},
      {wav_of(fmt_of(0, 6, 16, 1), data), "16-bit PCM with 6 channels: only mono or stereo is played"},
      {wav_of(fmt_of(1, 3, 16), data), "16-bit PCM with 3 channels: only mono or stereo is played"},
      {wav_of(fmt_of(0x55, 2, 0), data), "format tag 0x0055 (compressed or unknown): only 16-bit PCM is played"},
      {wav_of(fmt_of(0, 2, 16, 0x55), data), "extensible format with an unknown subformat: only 16-bit PCM is played"},
  };
  for (const auto& c : cases) {
    PcmClip out;
    std::string error;
    EXPECT_FALSE(parse(c.bytes, out, error)) << c.expected;
    EXPECT_EQ(error, c.expected);
  }
}

// The chunk sizes of outside files are claims: one that reaches past any addressable offset ends
// the walk (in a 32-bit process, a size cast to a signed offset would seek backwards for ever).
TEST(PcmWav, HugeChunkSizesEndTheWalk) {
  for (uint32_t size : {0xFFFFFFF8u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}) {
    for (const char* id : {"fmt ", "LIST"}) {
      std::vector<unsigned char> bytes = wav_of(fmt_of(1, 2, 16), std::vector<unsigned char>(4));
      if (std::strcmp(id, "LIST") == 0) {
        std::vector<unsigned char> with_list(bytes.begin(), bytes.begin() + 36);
        const unsigned char list[8] = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
        append(with_list, list, sizeof list);
        write_u32le(with_list.data() + 40, size);
        append(with_list, bytes.data() + 36, bytes.size() - 36);
        bytes = with_list;
      } else {
        write_u32le(bytes.data() + 16, size);
      }
      PcmClip out;
      std::string error;
      EXPECT_FALSE(parse(bytes, out, error)) << id << " " << size;
    }
  }
}

// RIFF pads a chunk of odd size with one byte; the data after such a chunk is found.
TEST(PcmWav, SkipsThePadByteAfterAnOddChunk) {
  const std::vector<unsigned char> odd = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  PcmClip out;
  std::string error;
  ASSERT_TRUE(parse(wav_of(fmt_of(1, 1, 16), {7, 0, 9, 0}, odd), out, error)) << error;
  EXPECT_EQ(out.samples, (std::vector<int16_t>{7, 9}));
}

TEST(PcmWav, AFileCutShortKeepsWhatIsThereAndSaysSo) {
  auto bytes = wav_of(fmt_of(1, 2, 16), std::vector<unsigned char>(4000, 1));
  bytes.resize(bytes.size() - 1002);  // 2998 of 4000 bytes: 749 whole frames
  PcmClip out;
  std::string error;
  ASSERT_TRUE(parse(bytes, out, error)) << error;
  EXPECT_EQ(out.frames(), 749u);
  EXPECT_EQ(out.missing_bytes, 1002u);
  EXPECT_EQ(shortfall_note(out), "the file is cut short: its data chunk lacks 1002 bytes; the 749 frames that are there are used");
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
