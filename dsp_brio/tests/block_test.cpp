#include <gtest/gtest.h>

#include <cstring>

#include "common/testing/fake_shared_memory.h"
#include "dsp_brio/block_channel.h"
#include "dsp_brio/brio_plugin.h"

namespace {

int32_t field_at(const unsigned char* bytes, size_t offset) {
  return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                              static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

class QuietNotifier : public BrioNotifier {
 public:
  std::vector<std::string> messages;
  void message(const char* text) override { messages.push_back(text); }
};

TEST(ParameterBlock, RemoteDefaultsAreLaidOutAsThirteenLittleEndianWords) {
  const ParameterBlock b = remote_default_block();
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
  space.fail_open = true;
  EXPECT_FALSE(ch.map(1, remote_default_block()));
  EXPECT_EQ(ch.channel(), kNoChannel);
  EXPECT_EQ(ch.block(), nullptr);
}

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
  EXPECT_EQ(field_at(bytes, 20), 1234);
  EXPECT_EQ(field_at(bytes, 0), 1024);
  EXPECT_EQ(field_at(bytes, 48), 16777216);
}

TEST_F(PluginFixture, ABlockCreatedByTheRemoteIsAdoptedAtTheFirstProcessingCall) {
  BlockChannel remote(remote_mem);
  ParameterBlock remote_values = remote_default_block();
  remote_values.SEAmount = 2000;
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

}  // namespace
