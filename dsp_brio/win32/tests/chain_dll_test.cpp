// The real dsp_brio.dll doing its audio work under Wine: the samples must be bit for bit those
// of the native build, the shared block steers it from the next call on, and clips are counted
// in the block, whether a test calls the entries or the stand-in player renders a file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

#include "common/pcm_wav.h"
#include "dsp_brio/block_channel.h"
#include "dsp_brio/tests/render_fixture.h"
#include "player_api/winamp_dsp.h"
#include "tests/wine_support/loaded_dsp.h"
#include "tests/wine_support/wine_support.h"
#include "win32common/win32_shared_memory.h"

using namespace wine_test;

namespace {

// A private copy of the plug-in, so its settings file lands in a scratch folder.
class BrioDll {
 public:
  BrioDll() : dll_(dir_, "dsp_brio.dll") {
    dll_.load();
    module_ = dll_.module;
  }
  bool loaded() const { return module_ != nullptr; }
  const std::string& path() const { return dll_.path(); }

  void init() { module_->init(module_); }
  void start(int rate) {
    module_->sample_rate = rate;
    module_->start(module_);
  }
  // Calls the processing entry with a stack aligned to 4 bytes only, as players built with
  // other compilers do: the plug-in must not rely on the 16-byte alignment its compiler likes.
  void process(int16_t* samples, int frames, int channels) {
    module_->frames = frames;
    module_->channels = channels;
    struct Call {
      DspProcessFn fn;
      WinampDSPModule* module;
      short* samples;
    } call{module_->process, module_, reinterpret_cast<short*>(samples)};
    asm volatile(
        "mov %%esp, %%esi\n\t"
        "and $-16, %%esp\n\t"
        "push 8(%%edi)\n\t"
        "push 4(%%edi)\n\t"
        "call *(%%edi)\n\t"
        "mov %%esi, %%esp\n\t"
        :
        : "D"(&call)
        : "esi", "eax", "ecx", "edx", "memory", "cc");
  }
  void quit() { module_->quit(module_); }

 private:
  ScratchDir dir_;
  LoadedDsp dll_;
  WinampDSPModule* module_ = nullptr;
};

// The test holds channel A first, as a remote control started before the player would.
struct HeldBlock {
  Win32SharedMemory memory;
  BlockChannel channel{memory};
  HeldBlock() { EXPECT_TRUE(channel.map(0, remote_default_block())); }
  ~HeldBlock() { channel.release(); }
  ParameterBlock& block() { return *channel.block(); }
};

TEST(BrioDll, RendersExactlyTheSamplesOfTheNativeBuild) {
  HeldBlock held;
  ASSERT_NE(held.channel.block(), nullptr);
  BrioDll dll;
  ASSERT_TRUE(dll.loaded());
  for (const render_fixture::Case& c : render_fixture::cases()) {
    const std::vector<int16_t> out = render_fixture::render(dll, held.block(), c);
    EXPECT_EQ(render_fixture::output_checksum(out), c.native_output_checksum) << c.name;
    EXPECT_EQ(held.block().ClipCount, c.native_clips) << c.name;
  }
}

ParameterBlock neutral() {
  ParameterBlock s = remote_default_block();
  s.RVBAmount = 0;
  s.QGain = 12288;
  return s;
}

TEST(BrioDll, AValueWrittenIntoTheBlockIsHeardAtTheNextCall) {
  HeldBlock held;
  held.block() = neutral();
  BrioDll dll;
  ASSERT_TRUE(dll.loaded());
  dll.init();
  dll.start(44100);
  std::vector<int16_t> in(2 * 576);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>((i * 977) % 20000 - 10000);
  std::vector<int16_t> buf = in;
  dll.process(buf.data(), 576, 2);
  EXPECT_EQ(buf, in);

  held.block().QGain = 16384;  // +12 dB: most samples clip
  buf = in;
  dll.process(buf.data(), 576, 2);
  int clipped = 0;
  const float q = static_cast<float>(std::pow(10.0, 12 / 20.0));
  for (size_t i = 0; i < in.size(); ++i) {
    const float v = in[i] * q;
    const int16_t expected = v >= 32767.5f ? 32767 : v <= -32768.5f ? -32768 : static_cast<int16_t>(std::nearbyint(v));
    clipped += v >= 32767.5f || v < -32768.5f;
    ASSERT_EQ(buf[i], expected) << i;
  }
  EXPECT_GT(clipped, 100);
  EXPECT_EQ(held.block().ClipCount, clipped);

  held.block().Bypass = 1;
  buf = in;
  dll.process(buf.data(), 576, 2);
  EXPECT_EQ(buf, in);
  EXPECT_EQ(held.block().ClipCount, clipped) << "bypass counts nothing";
  dll.quit();
}

TEST(BrioDll, StandinRenderIsSteeredByTheBlockAndCountsClips) {
  HeldBlock held;
  held.block() = neutral();
  held.block().QGain = 14336;  // +6 dB
  BrioDll dll;  // the copy the stand-in loads
  ScratchDir dir;
  PcmClip clip;
  clip.channels = 2;
  clip.sample_rate = 44100;
  for (int i = 0; i < 2 * 10000; ++i) clip.samples.push_back(static_cast<int16_t>((i * 7919) % 40000 - 20000));
  ASSERT_TRUE(write_pcm_wav_file(dir.file("in.wav"), clip));
  const ProcessResult r = run_process(quote(out_path("tools\\standin.exe")) + " render --dsp " + quote(dll.path()) +
                                      " " + quote(dir.file("in.wav")) + " " + quote(dir.file("out.wav")));
  ASSERT_EQ(r.exit_code, 0u) << r.output;
  PcmClip out;
  std::string error;
  ASSERT_TRUE(read_pcm_wav_file(dir.file("out.wav"), out, error)) << error;
  ASSERT_EQ(out.samples.size(), clip.samples.size());
  const float q = static_cast<float>(std::pow(10.0, 6 / 20.0));
  int clipped = 0;
  for (size_t i = 0; i < clip.samples.size(); ++i) {
    const float v = clip.samples[i] * q;
    clipped += v >= 32767.5f || v < -32768.5f;
    const int16_t expected = v >= 32767.5f ? 32767 : v <= -32768.5f ? -32768 : static_cast<int16_t>(std::nearbyint(v));
    ASSERT_EQ(out.samples[i], expected) << i;
  }
  EXPECT_GT(clipped, 1000);
  EXPECT_EQ(held.block().ClipCount, clipped) << "the stand-in's plug-in added its clips to our block";
}

}  // namespace
