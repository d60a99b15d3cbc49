// The processing call allocates and frees nothing: not when a recording is quick-assigned to a
// slot, not when a pad file is opened, not when the player hands over a block larger than the one
// announced at start.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "pad_rig.h"

// Counts operator new / delete on the thread that has counting switched on.
namespace {
thread_local bool t_counting = false;
thread_local int t_allocations = 0;
}  // namespace

void* operator new(size_t n) {
  if (t_counting) ++t_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void release_allocation(void* p) noexcept {
  if (p && t_counting) ++t_allocations;
  std::free(p);
}
void operator delete(void* p) noexcept { release_allocation(p); }
void operator delete(void* p, size_t) noexcept { release_allocation(p); }

namespace {

using padtest::ramp;
using padtest::Rig;
using wavtest::wav16;

// Allocations and frees made by one processing call.
int allocations_in(Rig& rig, std::vector<int16_t>& block, int frames, int channels = 2) {
  t_allocations = 0;
  t_counting = true;
  rig.engine.process(block.data(), frames, channels, 44100);
  t_counting = false;
  return t_allocations;
}

TEST(PadRealtime, QuickAssignAndPadOpeningAllocateNothing) {
  Rig rig;
  rig.put(2, wav16(1, 44100, ramp(3000)));
  rig.init();
  rig.engine.set_recorder_state(RecorderState::Recording);
  rig.run(1152, 2, 44100, 1234);
  rig.engine.set_recorder_state(RecorderState::Ready);
  rig.run(576);

  std::vector<int16_t> block(576 * 2, 0);
  rig.engine.trigger_slot(2, true);
  EXPECT_EQ(allocations_in(rig, block, 576), 0) << "opening the pad file";
  EXPECT_TRUE(rig.engine.pad_open());

  rig.engine.set_quick_assign(true);
  ASSERT_TRUE(rig.engine.play_slot(17, false));
  EXPECT_EQ(allocations_in(rig, block, 576), 0) << "moving the recording to slot 17";
  EXPECT_EQ(rig.engine.slot_path(17), rig.file("fx17.wav"));
  EXPECT_FALSE(rig.engine.quick_assign());

  rig.engine.trigger_slot(17, true);
  std::fill(block.begin(), block.end(), int16_t{0});
  EXPECT_EQ(allocations_in(rig, block, 576), 0) << "opening the assigned recording";
  EXPECT_EQ(block[0], 1234);
}

// A block longer than the one announced at start is processed in pieces of the prepared size;
// it sounds as it does with buffers prepared for it. (The pad level is set once per piece, so
// with a falloff the level of a repeat may change at a piece boundary instead of at the next
// block: the sound is compared here with full-level repeats.)
TEST(PadRealtime, ABlockLargerThanAnnouncedAllocatesNothingAndSoundsTheSame) {
  for (int channels : {1, 2}) {
    for (int sound_rate : {22050, 44100}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, sound at " << sound_rate);
      Rig small, large;
      for (Rig* r : {&small, &large}) {
        r->put(1, wav16(1, sound_rate, ramp(5000)));
        r->settings.multiple = 1;
        r->settings.delay = 8000;
        r->settings.falloff = 100;
        r->settings.mix_volume = 50;
      }
      small.block = 100;
      large.block = 1500;
      small.init();
      large.init();
      small.engine.trigger_slot(1, true);
      large.engine.trigger_slot(1, true);
      std::vector<int16_t> a, b;
      for (int k = 0; k < 12; ++k) {
        std::vector<int16_t> music(1500 * channels, static_cast<int16_t>(100 * k - 300));
        std::vector<int16_t> copy = music;
        EXPECT_EQ(allocations_in(small, music, 1500, channels), 0) << "block " << k;
        large.engine.process(copy.data(), 1500, channels, 44100);
        a.insert(a.end(), music.begin(), music.end());
        b.insert(b.end(), copy.begin(), copy.end());
      }
      EXPECT_EQ(a, b);
    }
  }
}

// Starts of the pad's repeats in one channel: a sound frame after silence. (A repeat already
// sounding at the block's first frame started in the call before.)
std::vector<int> onsets(const std::vector<int16_t>& mono) {
  std::vector<int> at;
  for (size_t i = 1; i < mono.size(); ++i)
    if (mono[i] != 0 && mono[i - 1] == 0) at.push_back(static_cast<int>(i));
  return at;
}

// The dialog may move the Delay slider while the player is inside a processing call; every repeat
// of that call is still spaced by one and the same delay. (Ping-pong repeats, whose turns back
// forward take the delay anew within the call.)
TEST(PadRealtime, OneCallRepeatsWithOneDelayWhileTheSliderMoves) {
  Rig rig;
  rig.put(1, wav16(1, 44100, ramp(200)));
  rig.settings.multiple = 1;
  rig.settings.pingpong = 1;
  rig.settings.delay = 8000;  // about 40 ms, 1755 frames
  rig.settings.falloff = 100;
  rig.settings.mix_volume = 100;
  rig.block = 44100;  // some ten repeats per call
  rig.init();
  rig.engine.trigger_slot(1, true);

  std::atomic<bool> moving{true};
  std::thread slider([&] {
    for (int k = 0; moving.load(); ++k) rig.engine.set(PadParam::delay, k % 2 ? 9000 : 8000);
  });
  int mixed_calls = 0;
  for (int call = 0; call < 40; ++call) {
    const std::vector<int> at = onsets(rig.run(44100, 1));
    for (size_t i = 2; i < at.size(); ++i)
      if (at[i] - at[i - 1] != at[1] - at[0]) {
        ++mixed_calls;
        break;
      }
  }
  moving = false;
  slider.join();
  EXPECT_EQ(mixed_calls, 0) << "calls whose repeats were spaced by more than one delay";
}

}  // namespace
