// The About dialog switches channels on its own thread while the player's audio thread keeps
// calling the processing entry. Whatever the interleaving, every call must work on a block that
// is mapped (a freed one is reported by the sanitizer builds, a race by the thread sanitizer
// build) and every clipped sample must be counted in the block the call worked on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/testing/fake_shared_memory.h"
#include "common/testing/random_samples.h"
#include "dsp_brio/block_channel.h"
#include "dsp_brio/brio_plugin.h"

namespace {

class SilentNotifier : public BrioNotifier {
 public:
  void message(const char*) override {}
};

// Settings under which the output stage clips a loud input, so the clip counter moves.
ParameterBlock loud_settings() {
  ParameterBlock b = remote_default_block();
  b.QGain = 16384;  // +12 dB
  return b;
}

std::vector<int16_t> loud_block(size_t frames, unsigned seed) { return random_samples(frames * 2, seed, -32768, 32767); }

int32_t clip_count(FakeSharedMemorySpace& space, const char* name) {
  const unsigned char* bytes = space.find(name);
  return bytes ? load_field(reinterpret_cast<const ParameterBlock*>(bytes)->ClipCount) : 0;
}

constexpr int kFrames = 200;  // not a multiple of the 64-frame slice

struct Case {
  const char* name;
  bool remote_holds_both;  // the remote keeps both blocks alive, so switching never frees one
};

class ChannelSwitch : public ::testing::TestWithParam<Case> {};

TEST_P(ChannelSwitch, DuringProcessingLosesNoClipAndTouchesNoReleasedBlock) {
  FakeSharedMemorySpace space;
  FakeSharedMemory plugin_mem(space), remote_mem(space);
  MemorySettings store;
  save_brio_settings(store, loud_settings());
  SilentNotifier notify;

  // The remote side first, so both blocks exist with the same values before the plugin starts.
  BlockChannel remote_a(remote_mem), remote_b(remote_mem);
  if (GetParam().remote_holds_both) {
    ASSERT_TRUE(remote_a.map(0, loud_settings()));
    ASSERT_TRUE(remote_b.map(1, loud_settings()));
  }

  BrioPlugin plugin(plugin_mem);
  plugin.init(store, notify);
  plugin.start(44100);

  // From here until the join only the dialog thread opens and closes blocks.
  std::atomic<bool> audio_done{false};
  std::atomic<int> switches{0};
  std::thread dialog([&] {
    for (int i = 1; !audio_done.load(); ++i) {
      plugin.switch_channel(i % 2);
      switches.fetch_add(1);
    }
  });
  int calls = 0;
  bool settings_held = true;
  while (calls < 1500 || switches.load() < 100) {
    std::vector<int16_t> block = loud_block(kFrames, static_cast<unsigned>(calls));
    plugin.process(block.data(), kFrames, 2);
    settings_held = settings_held && plugin.settings().QGain == 16384;
    ++calls;
  }
  audio_done = true;
  dialog.join();
  EXPECT_TRUE(settings_held) << "a block created by a switch starts from the working settings";

  if (GetParam().remote_holds_both) {
    // The same calls without any switch: the clip total both blocks received together.
    FakeSharedMemorySpace reference_space;
    FakeSharedMemory reference_mem(reference_space);
    BrioPlugin reference(reference_mem);
    reference.init(store, notify);
    reference.start(44100);
    for (int c = 0; c < calls; ++c) {
      std::vector<int16_t> block = loud_block(kFrames, static_cast<unsigned>(c));
      reference.process(block.data(), kFrames, 2);
    }
    const int32_t expected = clip_count(reference_space, "Brio parameters A");
    ASSERT_GT(expected, 0);
    EXPECT_EQ(clip_count(space, "Brio parameters A") + clip_count(space, "Brio parameters B"), expected);
    reference.quit(store, notify);
  }
  plugin.quit(store, notify);
  EXPECT_EQ(plugin.channel(), kNoChannel);
}

INSTANTIATE_TEST_SUITE_P(Brio, ChannelSwitch,
                         ::testing::Values(Case{"RemoteHoldsBothBlocks", true}, Case{"PluginAlone", false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
