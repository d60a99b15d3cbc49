/*
 * Runs the shared render cases through the native plug-in and compares checksum and clip count
 * with the recorded values. The test plays the remote: it maps the parameter block first, and the
 * plug-in gets its settings through the same fake memory space.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "common/settings_store.h"
#include "common/testing/fake_shared_memory.h"
#include "dsp_brio/brio_plugin.h"
#include "render_fixture.h"

namespace {

class NullNotifier : public BrioNotifier {
 public:
  void message(const char*) override {}
};

// The plugin is built from memory, so memory must stay declared above it.
struct NativeHost {
  FakeSharedMemory memory;
  BrioPlugin plugin{memory};
  MemorySettings settings;
  NullNotifier notify;
  explicit NativeHost(FakeSharedMemorySpace& space) : memory(space) {}
  void init() { plugin.init(settings, notify); }
  void start(int rate) { plugin.start(rate); }
  void process(int16_t* s, int frames, int channels) { plugin.process(s, frames, channels); }
  void quit() { plugin.quit(settings, notify); }
};

TEST(RenderFixture, NativeChainStillGivesTheRecordedOutput) {
  FakeSharedMemorySpace space;
  FakeSharedMemory remote_memory(space);
  BlockChannel remote(remote_memory);
  ASSERT_TRUE(remote.map(0, remote_default_block()));
  // One host serves all cases, since dither and reverb state carry over from one render to the
  // next.
  NativeHost host(space);
  for (const render_fixture::Case& c : render_fixture::cases()) {
    const std::vector<int16_t> out = render_fixture::render(host, *remote.block(), c);
    const uint64_t sum = render_fixture::output_checksum(out);
    EXPECT_EQ(sum, c.native_output_checksum) << c.name << ": 0x" << std::hex << sum;
    EXPECT_EQ(remote.block()->ClipCount, c.native_clips) << c.name;
    EXPECT_NE(out, render_fixture::input(c.channels)) << c.name;
  }
}

}  // namespace
