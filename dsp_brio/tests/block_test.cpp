/*
 * Checks the shared parameter block from both ends: its 52-byte layout, how a channel object maps,
 * keeps, switches and releases a named block, and how the plug-in fills or adopts one. Fake
 * memories built on the same space see the same named blocks, which lets a test play plug-in and
 * remote at once or look at raw bytes. The plug-in goes through init, an optional start, process
 * and quit; values written into a block reach its settings at the next processing call. Two
 * threaded tests switch channels while processing runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "common/byte_order.h"
#include "common/testing/fake_shared_memory.h"
#include "dsp_brio/block_channel.h"
#include "dsp_brio/brio_plugin.h"

namespace {

int32_t field_at(const unsigned char* bytes, size_t offset) { return read_i32le(bytes + offset); }

class QuietNotifier : public BrioNotifier {
 public:
  std::vector<std::string> messages;
  void message(const char* text) override { messages.push_back(text); }
};

TEST(ParameterBlock, RemoteDefaultsAreLaidOutAsThirteenLittleEndianWords) {
  const ParameterBlock b = remote_default_block();
  // Thirteen 4-byte fields make 52 bytes; field i sits at offset 4 * i, so the unity speed ends up
  // at offset 48.
  unsigned char bytes[52];
  std::memcpy(bytes, &b, 52);
  const int32_t expected[13] = {1024, 12, 100, 8192, 12000, 9000, 0, 0, 11000, 0, 0, 0, 16777216};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(field_at(bytes, 4 * i), expected[i]) << "offset " << 4 * i;
}

TEST(BlockChannel, NamesTheBlocksByChannelLetter) {
  EXPECT_EQ(block_name(0), "Brio parameters A");
  EXPECT_EQ(block_name(1), "Brio parameters B");
}

TEST(BlockChannel, CreatorFillsTheBlockOpenerAdoptsIt) {
  FakeSharedMemorySpace space;
  FakeSharedMemory plugin_side(space), remote_side(space);
  BlockChannel plugin(plugin_side), remote(remote_side);
  ParameterBlock mine = remote_default_block();
  // 333 differs from the default 1024 that the remote offers below, so reading it back proves the
  // second map did not refill the block.
  mine.SEAmount = 333;
  ASSERT_TRUE(plugin.map(0, mine));
  EXPECT_EQ(plugin.channel(), 0);
  ASSERT_TRUE(remote.map(0, remote_default_block()));
  EXPECT_EQ(remote.block()->SEAmount, 333) << "an existing block keeps its contents";
  remote.block()->QGain = 5;
  EXPECT_EQ(plugin.block()->QGain, 5);
}

TEST(BlockChannel, MappingTheHeldChannelAgainTouchesNothing) {
  FakeSharedMemorySpace space;
  FakeSharedMemory mem(space);
  BlockChannel ch(mem);
  ASSERT_TRUE(ch.map(1, remote_default_block()));
  ch.block()->PSCents = 7;
  const int opens = space.opens;
  // The argument differs from what the block holds: a refill would overwrite the 7, and a
  // remapping would raise the open count.
  ASSERT_TRUE(ch.map(1, ParameterBlock{}));
  EXPECT_EQ(space.opens, opens);
  EXPECT_EQ(ch.block()->PSCents, 7);
}

TEST(BlockChannel, SwitchingReleasesTheOldBlockWhichVanishesWithItsLastHolder) {
  FakeSharedMemorySpace space;
  FakeSharedMemory mem(space);
  BlockChannel ch(mem);
  ASSERT_TRUE(ch.map(0, remote_default_block()));
  ASSERT_TRUE(ch.map(1, remote_default_block()));
  EXPECT_EQ(space.find("Brio parameters A"), nullptr);
  EXPECT_NE(space.find("Brio parameters B"), nullptr);
  EXPECT_TRUE(ch.release());
  EXPECT_EQ(ch.channel(), kNoChannel);
  EXPECT_EQ(ch.block(), nullptr);
  EXPECT_TRUE(space.blocks.empty());
}

TEST(BlockChannel, FailedMapLeavesNoBlockAndNoChannel) {
  FakeSharedMemorySpace space;
  FakeSharedMemory mem(space);
  BlockChannel ch(mem);
  ASSERT_TRUE(ch.map(0, remote_default_block()));
  // Set only after the first map worked, so the failing switch starts from a held channel and must
  // still end with none.
  space.fail_open = true;
  EXPECT_FALSE(ch.map(1, remote_default_block()));
  EXPECT_EQ(ch.channel(), kNoChannel);
  EXPECT_EQ(ch.block(), nullptr);
}

// The memories refer to `space` and the plug-in to `plugin_mem`, so the declaration order matters:
// members are built top down and destroyed bottom up.
struct PluginFixture : ::testing::Test {
  FakeSharedMemorySpace space;
  FakeSharedMemory plugin_mem{space}, remote_mem{space};
  MemorySettings store;
  QuietNotifier notify;
  BrioPlugin plugin{plugin_mem};
};

TEST_F(PluginFixture, InitPutsTheSettingsFileValuesIntoANewBlock) {
  store.set_int("Brio", "RVBLength", 1234);
  ASSERT_EQ(plugin.init(store, notify), 0);
  EXPECT_TRUE(notify.messages.empty());
  EXPECT_EQ(plugin.channel(), 0);
  const unsigned char* bytes = space.find("Brio parameters A");
  ASSERT_NE(bytes, nullptr);
  // Offset 20 holds RVBLength, taken from the store; offsets 0 and 48 were not set there and carry
  // the defaults.
  EXPECT_EQ(field_at(bytes, 20), 1234);
  EXPECT_EQ(field_at(bytes, 0), 1024);
  EXPECT_EQ(field_at(bytes, 48), 16777216);
}

TEST_F(PluginFixture, ABlockCreatedByTheRemoteIsAdoptedAtTheFirstProcessingCall) {
  BlockChannel remote(remote_mem);
  ParameterBlock remote_values = remote_default_block();
  remote_values.SEAmount = 2000;
  // Mapping before init makes the remote the creator, so init meets an existing block holding 2000
  // while the store says 10.
  ASSERT_TRUE(remote.map(0, remote_values));
  store.set_int("Brio", "SEAmount", 10);
  plugin.init(store, notify);
  EXPECT_EQ(plugin.settings().SEAmount, 10);
  int16_t samples[4] = {1, 2, 3, 4};
  plugin.process(samples, 2, 2);
  EXPECT_EQ(plugin.settings().SEAmount, 2000);
  plugin.quit(store, notify);
  EXPECT_EQ(*store.raw("Brio", "SEAmount"), "2000") << "quit saves what the block last gave";
}

TEST_F(PluginFixture, FailedMappingIsReportedAndPlayContinuesOnTheSettings) {
  space.fail_open = true;
  EXPECT_EQ(plugin.init(store, notify), 0);
  ASSERT_EQ(notify.messages.size(), 1u);
  EXPECT_EQ(notify.messages[0], "InitSharedMem failed");
  int16_t samples[2] = {100, -100};
  plugin.process(samples, 1, 2);
  plugin.quit(store, notify);
  EXPECT_EQ(notify.messages.size(), 1u) << "nothing to release, nothing to report";
}

TEST_F(PluginFixture, FailedReleaseIsReported) {
  plugin.init(store, notify);
  // Set after init, so a block is really held when quit tries to close it. The channel is given up
  // even though the close fails.
  space.fail_close = true;
  plugin.quit(store, notify);
  ASSERT_EQ(notify.messages.size(), 1u);
  EXPECT_EQ(notify.messages[0], "ResetSharedMem failed");
  EXPECT_EQ(plugin.channel(), kNoChannel);
}

TEST_F(PluginFixture, BypassWrittenIntoTheBlockTakesEffectAtTheNextCall) {
  plugin.init(store, notify);
  plugin.start(44100);
  auto* block = reinterpret_cast<ParameterBlock*>(space.find("Brio parameters A"));
  block->Bypass = 1;
  block->QGain = 0;  // would change the samples if processing ran
  int16_t samples[6] = {1000, -1000, 32767, -32768, 5, 6};
  const int16_t before[6] = {1000, -1000, 32767, -32768, 5, 6};
  plugin.process(samples, 3, 2);
  EXPECT_EQ(std::memcmp(samples, before, sizeof samples), 0);
  EXPECT_EQ(plugin.settings().Bypass, 1);
  EXPECT_EQ(block->ClipCount, 0);
}

TEST_F(PluginFixture, ChannelSwitchMovesToTheOtherBlockWithTheWorkingSettings) {
  plugin.init(store, notify);
  // Block B does not exist yet, so the switch creates it from the settings in use, while A loses
  // its only holder.
  ASSERT_TRUE(plugin.switch_channel(1));
  EXPECT_EQ(plugin.channel(), 1);
  EXPECT_EQ(space.find("Brio parameters A"), nullptr);
  const unsigned char* b = space.find("Brio parameters B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(field_at(b, 16), 12000);
  plugin.quit(store, notify);
  EXPECT_TRUE(space.blocks.empty());
  EXPECT_EQ(plugin.channel(), kNoChannel);
}

// Shared memory whose every open and close first lets `probe` run (on the switching thread,
// while the system call would be in progress).
class ProbedMemory : public SharedMemory {
 public:
  explicit ProbedMemory(FakeSharedMemorySpace& space) : inner_(space) {}
  std::function<void()> probe;
  View open(const std::string& name, size_t bytes) override {
    if (probe) probe();
    return inner_.open(name, bytes);
  }
  bool close(const View& view) override {
    // Runs before the inner close, so the old block is still mapped while the probe's processing
    // call works.
    if (probe) probe();
    return inner_.close(view);
  }

 private:
  FakeSharedMemory inner_;
};

// The processing call must never wait for the system to create, map, unmap or close a block:
// while a channel switch is inside those calls, a processing call on another thread completes.
TEST(BrioChannelSwitch, ProcessingRunsWhileTheSwitchMapsAndReleases) {
  FakeSharedMemorySpace space;
  ProbedMemory memory(space);
  BrioPlugin plugin(memory);
  MemorySettings store;
  QuietNotifier notify;
  plugin.init(store, notify);
  plugin.start(44100);
  std::vector<std::thread> calls;
  int probes = 0, completed = 0;
  memory.probe = [&] {
    ++probes;
    // Shared with the thread by value, because the probe may time out and return before the call
    // sets the promise; a local promise would be gone by then.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    calls.emplace_back([&plugin, done] {
      int16_t samples[128] = {};
      plugin.process(samples, 64, 2);
      done->set_value();
    });
    // A bound against a hang, not a speed check: the call has no reason to wait at all.
    if (finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready) ++completed;
  };
  ASSERT_TRUE(plugin.switch_channel(1));
  // Cleared before the join: the close inside quit would otherwise run the probe again and add a
  // thread to `calls` that nobody joins, and destroying a joinable std::thread terminates the
  // program.
  memory.probe = nullptr;
  for (std::thread& t : calls) t.join();
  EXPECT_EQ(probes, 2) << "one open of B, one close of A";
  EXPECT_EQ(completed, probes) << "a processing call waited for the channel switch's system calls";
  EXPECT_EQ(plugin.channel(), 1);
  EXPECT_EQ(space.find("Brio parameters A"), nullptr);
  EXPECT_NE(space.find("Brio parameters B"), nullptr);
  plugin.quit(store, notify);
}

// Switches back and forth while another thread processes loud blocks: every clip counted lands
// in a mapped block (a released block is freed at once here, so a late write would be caught by
// the sanitizers), and the plug-in ends on the channel chosen last.
TEST(BrioChannelSwitch, SwitchesDuringProcessingKeepEveryCallOnAMappedBlock) {
  FakeSharedMemorySpace space;
  FakeSharedMemory memory(space);
  BrioPlugin plugin(memory);
  MemorySettings store;
  store.set_int("Brio", "QGain", 16384);  // the most gain: loud input clips
  QuietNotifier notify;
  plugin.init(store, notify);
  plugin.start(44100);
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::thread audio([&] {
    std::vector<int16_t> block(576 * 2);
    while (!stop.load()) {
      // Refilled on each pass because process works in place; left gets -30000 and right 30000,
      // both far over full scale at this gain.
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>(i % 2 ? 30000 : -30000);
      plugin.process(block.data(), 576, 2);
      ++calls;
    }
  });
  // The last round has i = 199, which is odd, so the loop ends on channel 0.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(plugin.switch_channel(i % 2 == 0 ? 1 : 0));
  // A call already running here may have begun before the last switch. Three more completions
  // guarantee that at least two calls start after it and so count into A.
  const int after_last_switch = calls.load() + 3;
  while (calls.load() < after_last_switch) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_EQ(plugin.channel(), 0);
  const unsigned char* a = space.find("Brio parameters A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(space.find("Brio parameters B"), nullptr);
  EXPECT_GT(field_at(a, 40), 0) << "the last calls counted their clips into channel A's block";
  plugin.quit(store, notify);
  EXPECT_TRUE(space.blocks.empty());
}

}  // namespace
