/*
 * Checks the bridge's decisions without loading a plug-in or a player. Most tests are tables of
 * inputs and expected results, with the input or row number printed on a mismatch in several of
 * them. The name and piece cases stand alone, while the stream cases run in sequence on one state.
 */
#include "dsp_bridge/bridge_core.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dsp_bridge {
namespace {

// "dsp_.dll" fails on length alone, and the two names with a slash or backslash fail although
// their prefix and suffix match.
TEST(PluginFileName, TakesDspLibrariesInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"dsp_brio.dll", true},  {"DSP_Zandor.DLL", true}, {"dsp_x.dll", true},
      {"dsp_.dll", false},     {"dsp_brio.dl", false},   {"vis_glaze.dll", false},
      {"xdsp_a.dll", false},   {"dsp_a.dll.bak", false}, {"", false},
      {"dsp_a\\b.dll", false}, {"dsp_a/b.dll", false},   {"briorc.exe", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_plugin_file_name(name), expected) << name;
}

// Equal texts collapse into one, a single empty text drops out with its separator, and two empty
// ones give the fixed name.
TEST(BridgedName, NamesPluginAndModule) {
  const char* const cases[][3] = {
      {"Brio v1.5", "Brio v1.5", "Brio v1.5 (bridged)"},
      {"Zandor 1.01", "Zandor FX Module 1.01", "Zandor 1.01 - Zandor FX Module 1.01 (bridged)"},
      {"", "Only module", "Only module (bridged)"},
      {"Only plug-in", "", "Only plug-in (bridged)"},
      {"", "", "DSP module (bridged)"},
  };
  for (const auto& c : cases) EXPECT_EQ(bridged_module_name(c[0], c[1]), c[2]);
}

// Of the 5000 characters 200 remain. The cut applies to each description before joining, so the
// separator, "m" and the marking survive whole.
TEST(BridgedName, BoundsLongDescriptions) {
  const std::string long_text(5000, 'a');
  const std::string name = bridged_module_name(long_text, "m");
  EXPECT_EQ(name, std::string(kMaxDescriptionChars, 'a') + " - m (bridged)");
}

struct Block {
  int frames, bits, channels, rate;
  bool pass_through, start;
};

TEST(StreamState, StartsOnNewStreamAndFormatChangesOnly) {
  const Block blocks[] = {
      {576, 16, 2, 44100, false, true},   // first block of the stream
      {1000, 16, 2, 44100, false, false}, // another size: no start
      {13, 16, 2, 44100, false, false},
      {576, 8, 2, 44100, true, false},    // 8-bit: untouched, the stream stays
      {576, 24, 2, 44100, true, false},
      {576, 16, 2, 44100, false, false},
      {576, 16, 1, 44100, false, true},   // channel count changed
      {576, 16, 1, 22050, false, true},   // sample rate changed
      {2000, 16, 1, 22050, false, false},
      {576, 16, 6, 22050, true, false},   // more channels than a module takes
      {0, 16, 1, 22050, true, false},     // empty block
      {-5, 16, 1, 22050, true, false},
      {576, 16, 1, 0, true, false},
      {576, 16, 0, 22050, true, false},
      {576, 16, 1, 22050, false, false},  // back to the stream as it was
      {576, 16, 2, 44100, false, true},
  };
  // One state takes all the rows, so their order matters: the mono 22050 block after the five
  // passed-through ones expects no start because they left the stored format alone.
  StreamState s;
  int index = 0;
  for (const Block& b : blocks) {
    const BlockPlan p = s.plan(b.frames, b.bits, b.channels, b.rate);
    EXPECT_EQ(p.pass_through, b.pass_through) << "block " << index;
    EXPECT_EQ(p.start, b.start) << "block " << index;
    ++index;
  }
}

TEST(StreamState, ResetStartsAgain) {
  StreamState s;
  EXPECT_TRUE(s.plan(576, 16, 2, 44100).start);
  EXPECT_FALSE(s.plan(576, 16, 2, 44100).start);
  s.reset();
  // The format is the one already stored, so only the reset can cause this start. The smaller
  // block plays no part, as the next call shows.
  EXPECT_TRUE(s.plan(100, 16, 2, 44100).start);
  EXPECT_FALSE(s.plan(100, 16, 2, 44100).start);
}

TEST(Pieces, CoverTheBlockInOrder) {
  const std::pair<int, std::vector<std::pair<int, int>>> cases[] = {
      {0, {}},
      {-3, {}},
      {1, {{0, 1}}},
      {576, {{0, 576}}},
      {577, {{0, 576}, {576, 1}}},
      {1500, {{0, 576}, {576, 576}, {1152, 348}}},
      {1728, {{0, 576}, {576, 576}, {1152, 576}}},
  };
  for (const auto& [frames, expected] : cases) {
    std::vector<std::pair<int, int>> got;
    // Records each call as first frame and length, so comparing the lists catches gaps, overlaps,
    // wrong order and extra calls. For 1500 frames the last piece starts at 1152 and holds the
    // remaining 348.
    for_each_piece(frames, kBlockFrames, [&](int first, int n) { got.emplace_back(first, n); });
    EXPECT_EQ(got, expected) << frames;
  }
}

}  // namespace
}  // namespace dsp_bridge
