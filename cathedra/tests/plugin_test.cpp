/*
 * Tests the plug-in as its host drives it: settings come from a store, init() loads them, start()
 * begins a stream, process() plays blocks, and quit() writes the settings back and releases the
 * engine. Changes made during playback go through update() and then apply(), and are taken over by
 * a later processing call. An impulse file that can be rewritten on disk shows whether a rebuild
 * took place, because moving the impulse moves the output. The settings tests cover the stored
 * texts, defaults and ranges without any audio.
 */
#include "cathedra/cathedra_plugin.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine_fixture.h"
#include "cathedra/tests/stream_lag.h"
#include "common/testing/setting_rows.h"

namespace {

using namespace cathedra_test;

TEST(CathedraSettings, DefaultsWhenNoKeysAndAllNineKeysWritten) {
  MemorySettings store;
  const ReverbSettings d = load_reverb_settings(store);
  EXPECT_EQ(d, ReverbSettings{});
  EXPECT_EQ(d.gain, 100);
  EXPECT_EQ(d.mix, 0);
  EXPECT_EQ(d.file1, "");
  EXPECT_EQ(d.low_latency, 0);

  // The initializer fills the fields in declaration order, with 35 as the mix and 180 as the gain.
  // Nearly all values differ from the defaults, so a field lost in saving or loading would break
  // the round trip below.
  ReverbSettings s{"C:\\ir\\hall.wav", "C:\\ir\\hall right.wav", 1, 35, 180, 1, 0, 1, 1};
  save_reverb_settings(store, s);
  // Two file names and the seven integer keys.
  EXPECT_EQ(store.key_count(kCathedraSection), 9u);
  EXPECT_EQ(*store.raw(kCathedraSection, "CathLowLatency"), "1");
  EXPECT_EQ(*store.raw(kCathedraSection, "CathFile"), "C:\\ir\\hall.wav");
  EXPECT_EQ(*store.raw(kCathedraSection, "CathGain"), "180");
  EXPECT_EQ(*store.raw(kCathedraSection, "CathForceHalfRate"), "1");
  EXPECT_EQ(load_reverb_settings(store), s);
}

// Values are text turned into integers (blanks, a sign, decimal digits): an empty value is 0, not
// the default, and "0x10" is 0 followed by letters.
TEST(CathedraSettings, IntegerTextsAreReadAsDecimal) {
  // A pointer to member names the field to check, which lets one loop cover several settings. The
  // -7 comes back as it is although the gain range starts at 0: loading does not clamp.
  struct Case {
    const char* key;
    const char* text;
    int ReverbSettings::*field;
    int expected;
  } cases[] = {
      {"CathGain", "", &ReverbSettings::gain, 0},        {"CathGain", "0x10", &ReverbSettings::gain, 0},
      {"CathGain", " -7", &ReverbSettings::gain, -7},    {"CathMix", "35%", &ReverbSettings::mix, 35},
      {"CathQuadMode", "0b1", &ReverbSettings::spatial, 0},
  };
  for (const Case& c : cases) {
    // A new store per case, so that only the key under test is present.
    MemorySettings store;
    store.set_string(kCathedraSection, c.key, c.text);
    EXPECT_EQ(load_reverb_settings(store).*c.field, c.expected) << c.key << "=\"" << c.text << '"';
  }
}

TEST(CathedraSettings, NamePartFollowsTheLastBackslashOrColon) {
  EXPECT_EQ(file_name_part("C:\\ir\\hall.wav"), "hall.wav");
  EXPECT_EQ(file_name_part("C:hall.wav"), "hall.wav");
  EXPECT_EQ(file_name_part("hall.wav"), "hall.wav");
  EXPECT_EQ(file_name_part(""), "");
}

// An impulse at frame `at` of a 64-frame mono response.
std::string impulse_file(size_t at) {
  // `at` must stay below 64, the number of samples. The file name is always the same, so a later
  // call replaces the response under a plug-in that has already read it.
  Response r{1, 44100, std::vector<int16_t>(64, 0)};
  r.samples[at] = 16384;
  return write_response("plugin_ir.wav", r);
}

// Processes `blocks` blocks of 576 frames of a fresh stream, returns the output.
std::vector<int16_t> play(CathedraPlugin& plugin, int blocks, unsigned seed, std::vector<int16_t>* input = nullptr) {
  std::vector<int16_t> s = random_stream(576 * static_cast<size_t>(blocks), 2, seed);
  // The copy is taken before processing, which overwrites the samples in place.
  if (input) *input = s;
  for (int b = 0; b < blocks; ++b) plugin.process(s.data() + 576 * 2 * b, 576, 2, 44100);
  return s;
}

// A plug-in whose settings name an impulse at frame 0.
struct ImpulseRig {
  MemorySettings store;
  CathedraPlugin plugin;
  // The key has to be in the store before init() reads it.
  ImpulseRig() { store.set_string(kCathedraSection, "CathFile", impulse_file(0).c_str()); }
  // Reads the settings and starts a 44.1 kHz stereo stream.
  void start() {
    plugin.init(store);
    plugin.start(StreamFormat{44100, 2});
  }
};

TEST(CathedraPlugin, ApplyRebuildsOnlyWhenMoreThanTheMixChanged) {
  ImpulseRig rig;
  rig.start();
  CathedraPlugin& plugin = rig.plugin;
  play(plugin, 2, 1);
  ASSERT_TRUE(plugin.engine().ready());
  const size_t latency = plugin.engine().current()->block_frames();  // 64 frames: N = 128, L = 64

  // The file changes on disk; only a rebuild would read it again.
  impulse_file(10);
  plugin.update([](ReverbSettings& s) { s.mix = 40; });
  plugin.apply();
  std::vector<int16_t> in;
  std::vector<int16_t> out = play(plugin, 8, 2, &in);
  EXPECT_EQ(lag_of(in, out, 2 * 576), static_cast<long>(latency)) << "the old spectra are kept";

  plugin.update([](ReverbSettings& s) {
    // The mix goes back to 0 so that only the reverberated signal remains. A dry part would still
    // arrive after 64 frames and could hide the impulse at 74.
    s.mix = 0;
    s.gain = 120;
  });
  plugin.apply();
  out = play(plugin, 8, 3, &in);
  EXPECT_EQ(lag_of(in, out, 2 * 576), static_cast<long>(latency + 10)) << "gain changed: the file is read again";
}

TEST(CathedraPlugin, ApplyActsAtTheSecondProcessingCallAndRestartsTheBlock) {
  ImpulseRig rig;
  // Mix 100 with gain 0 makes the output an exact delayed copy, so single samples can be compared.
  rig.store.set_int(kCathedraSection, "CathMix", 100);
  rig.store.set_int(kCathedraSection, "CathGain", 0);
  rig.start();
  CathedraPlugin& plugin = rig.plugin;
  play(plugin, 3, 1);
  plugin.apply();
  std::vector<int16_t> in;
  const std::vector<int16_t> first = play(plugin, 1, 4, &in);
  // Sound here comes from the stream played before, still held in the engine's block. A restart at
  // this call would have made the start silent.
  EXPECT_NE(first[0], 0) << "the call after Apply only arms the check";
  const std::vector<int16_t> second = play(plugin, 1, 5, &in);
  const size_t latency = plugin.engine().current()->block_frames();
  for (size_t i = 0; i < latency * 2; ++i) ASSERT_EQ(second[i], 0) << "block state reset: silent for L frames";
  // `in` now holds the second call's input. Its first sample appears right after the 64 silent
  // frames, at index 128 of the interleaved output.
  EXPECT_EQ(second[latency * 2], in[0]);
}

TEST(CathedraPlugin, QuitSavesAndReleases) {
  ImpulseRig rig;
  MemorySettings& store = rig.store;
  CathedraPlugin& plugin = rig.plugin;
  plugin.init(store);
  EXPECT_TRUE(plugin.loaded());
  plugin.start(StreamFormat{44100, 2});
  play(plugin, 1, 1);
  // No apply() follows, so the check at the end shows that quit() stores the current settings even
  // when they were never put to use.
  plugin.update([](ReverbSettings& s) { s.force_mono_out = 1; });
  plugin.quit(store);
  EXPECT_FALSE(plugin.loaded());
  EXPECT_FALSE(plugin.engine().ready());
  EXPECT_EQ(*store.raw(kCathedraSection, "CathForceMonoOut"), "1");
}

// The dialog thread applying while the audio thread plays: no torn settings, no crash (run
// under the sanitizers too).
TEST(CathedraPlugin, ApplyFromAnotherThreadWhilePlaying) {
  ImpulseRig rig;
  rig.start();
  CathedraPlugin& plugin = rig.plugin;
  std::thread dialog([&] {
    for (int i = 0; i < 40; ++i) {
      plugin.update([i](ReverbSettings& s) {
        s.gain = 50 + i;
        s.mix = i % 3;
        s.force_mono_in = i % 2;
      });
      plugin.apply();
    }
  });
  // The test's own thread plays the part of the audio thread while `dialog` changes and applies
  // settings.
  play(plugin, 400, 9);
  dialog.join();
  // A change is taken over at the second processing call after apply(), so a few more blocks are
  // played once the other thread has finished.
  play(plugin, 4, 10);
  ASSERT_TRUE(plugin.engine().ready());
  // The last pass has i = 39, which gives 50 + 39 = 89. An older value would mean that the final
  // apply() was lost.
  EXPECT_EQ(plugin.engine().current()->key().settings.gain, 89);
  plugin.quit(rig.store);
}

}  // namespace

TEST(ReverbSettingsTable, KeysDefaultsAndRangesAreThoseOfTheSettingsFile) {
  // Columns are key, default, lowest and highest value, and the rule for stored values.
  settingtest::expect_rows(kReverbIntKeys, {
      {"CathQuadMode", 0, 0, 1, SettingRule::as_stored},      {"CathMix", 0, 0, 100, SettingRule::as_stored},
      {"CathGain", 100, 0, 200, SettingRule::as_stored},      {"CathForceMonoIn", 0, 0, 1, SettingRule::as_stored},
      {"CathForceMonoOut", 0, 0, 1, SettingRule::as_stored},  {"CathForceHalfRate", 0, 0, 1, SettingRule::as_stored},
      {"CathLowLatency", 0, 0, 1, SettingRule::as_stored},
  });
  // The same defaults exist in the table and in the settings record; this keeps the two from
  // drifting apart.
  settingtest::expect_record_defaults(kReverbIntKeys);
}
