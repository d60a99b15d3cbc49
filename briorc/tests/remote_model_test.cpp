/*
 * Runs RemoteModel against an in-memory view and a fake shared memory space, and checks both the
 * block's fields and what the view was told. The Remote fixture starts on channel A and
 * initialises the dialog; a case then drags a slider or sends a command and looks the block up by
 * name. Two cases build these parts by hand, one so that the plug-in's side creates the block
 * first, the other so that opening it fails. The read-out functions, compensate_pitch and
 * ClipIndicator are tested on their own.
 */
#include <gtest/gtest.h>

#include <map>

#include "briorc/control_ids.h"
#include "briorc/remote_model.h"
#include "briorc/tests/flag_boxes.h"
#include "common/testing/fake_shared_memory.h"

namespace {

// Keeps the last value given for each control. Reading a slider that was never set returns 0 and
// adds it to the map.
class FakeView : public RemoteView {
 public:
  std::map<int, int> sliders;
  std::map<int, std::string> texts;
  std::map<int, bool> checks;
  bool enabled = false;
  int slider_position(int id) override { return sliders[id]; }
  void set_slider(int id, int position) override { sliders[id] = position; }
  void set_text(int id, const std::string& text) override { texts[id] = text; }
  void set_check(int id, bool checked) override { checks[id] = checked; }
  void enable_block_controls(bool on) override { enabled = on; }
  // The user drags a slider.
  void drag(RemoteModel& model, int id, int position) {
    // The position is stored first because slider_moved reads it back from the view.
    sliders[id] = position;
    model.slider_moved(*this, id);
  }
};

// The members are declared in the order they depend on each other: the memory is built from the
// space, and the model from the memory.
struct Remote {
  FakeSharedMemorySpace space;
  FakeSharedMemory memory{space}, plugin_memory{space};
  RemoteModel model{memory};
  FakeView view;
  Remote() {
    EXPECT_TRUE(model.start());
    model.init_dialog(view);
  }
  // The name is looked up on each call, so after a channel button this is the new channel's block.
  ParameterBlock& block() { return *reinterpret_cast<ParameterBlock*>(space.find(block_name(model.channel()))); }
};

TEST(Readouts, FormatsTruncateTowardZero) {
  const struct {
    std::string got, expected;
  } cases[] = {
      {enhancer_readout(0), "Mono"},      {enhancer_readout(2048), "No Center"}, {enhancer_readout(1024), "Normal"},
      {enhancer_readout(1536), "50%"},    {enhancer_readout(1000), "-2%"},       {enhancer_readout(1), "-99%"},
      {enhancer_readout(2047), "99%"},    {enhancer_readout(1034), "0%"},        {enhancer_readout(1014), "0%"},
      {semitone_readout(0), "-12"},       {semitone_readout(12), "0"},           {semitone_readout(24), "12"},
      {cent_readout(0), "-100"},          {cent_readout(100), "0"},              {cent_readout(198), "98"},
      {window_readout(0), "1ms"},         {window_readout(8192), "30ms"},        {window_readout(16384), "60ms"},
      {window_readout(100), "1ms"},       {speed_readout(16384), "100%"},        {speed_readout(12288), "75%"},
      {speed_readout(8192), "50%"},       {speed_readout(8200), "50%"},          {speed_readout(16383), "99%"},
  };
  // 1034 and 1014 lie less than one percent from 1024, so both truncate to 0%, without a minus
  // sign, rather than read Normal.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(PitchCompensation, CancelsTheSlowDown) {
  const struct {
    uint32_t speed;
    int cents, semitone, cent;
  } cases[] = {
      {16777216, 0, 12, 100}, {12582912, 498, 16, 198}, {8388608, 1200, 24, 100}, {8192 * 1024 + 32768, 1193, 23, 193},
      {16384 * 1024 - 32 * 1024, 3, 12, 103},
  };
  // The fourth speed is slightly above half: 1193 cents splits into 11 and 93, positions 23 and
  // 193. The last is one line step of 32 below full speed and gives 3 cents.
  for (const auto& c : cases) {
    const PitchCompensation p = compensate_pitch(c.speed);
    EXPECT_EQ(p.cents, c.cents) << c.speed;
    EXPECT_EQ(p.semitone_position, c.semitone) << c.speed;
    EXPECT_EQ(p.cent_position, c.cent) << c.speed;
  }
}

TEST(RemoteModel, FreshBlockGetsTheDefaultsAndIsShown) {
  Remote r;
  EXPECT_TRUE(r.view.enabled);
  const ParameterBlock& b = r.block();
  EXPECT_EQ(b.SEAmount, 1024);
  EXPECT_EQ(b.PSSweep, 8192);
  EXPECT_EQ(b.Speed, 16777216);
  EXPECT_EQ(b.RVB3D, 0);
  EXPECT_EQ(r.view.texts[IDC_SE_READOUT], "Normal");
  EXPECT_EQ(r.view.texts[IDC_SEMITONE_READOUT], "0");
  EXPECT_EQ(r.view.texts[IDC_CENT_READOUT], "0");
  EXPECT_EQ(r.view.texts[IDC_WINDOW_READOUT], "30ms");
  EXPECT_EQ(r.view.texts[IDC_SPEED_READOUT], "100%");
  const std::map<int, int> sliders = {{IDC_SE_AMOUNT, 1024},   {IDC_PS_SEMITONES, 12},  {IDC_PS_CENTS, 100},
                                      {IDC_PS_SWEEP, 8192},    {IDC_SPEED, 16384},      {IDC_Q_GAIN, 11000},
                                      {IDC_RVB_AMOUNT, 12000}, {IDC_RVB_LENGTH, 9000}};
  // Comparing whole maps also proves that display set these eight sliders and no other.
  EXPECT_EQ(r.view.sliders, sliders);
  for (int id : {IDC_SE_SWITCH, IDC_PITCH_SWITCH, IDC_RVB_SWITCH, IDC_KEEP_PITCH, IDC_CHANNEL_A})
    EXPECT_TRUE(r.view.checks[id]) << id;
  for (int id : {IDC_RVB_3D, IDC_RVB_INV, IDC_Q_DITHER, IDC_BYPASS}) EXPECT_FALSE(r.view.checks[id]) << id;
}

TEST(RemoteModel, ShowsABlockThePluginCreated) {
  FakeSharedMemorySpace space;
  FakeSharedMemory plugin_side(space), remote_side(space);
  BlockChannel plugin(plugin_side);
  ParameterBlock mine = remote_default_block();
  mine.SEAmount = 0;
  mine.PSSemitones = 3;
  mine.Speed = 10000 * 1024;
  mine.RVBInv = 1;
  mine.Bypass = 7;
  // The plug-in's side maps first, so the remote's defaults must not replace these values. The
  // speed reads 10000 x 100 / 16384 = 61%, and Bypass at 7 shows that any non-zero flag is ticked.
  ASSERT_TRUE(plugin.map(0, mine));
  RemoteModel model(remote_side);
  FakeView view;
  ASSERT_TRUE(model.start());
  model.init_dialog(view);
  EXPECT_EQ(view.texts[IDC_SE_READOUT], "Mono");
  EXPECT_EQ(view.texts[IDC_SEMITONE_READOUT], "-9");
  EXPECT_EQ(view.sliders[IDC_SPEED], 10000);
  EXPECT_EQ(view.texts[IDC_SPEED_READOUT], "61%");
  EXPECT_TRUE(view.checks[IDC_RVB_INV]);
  EXPECT_TRUE(view.checks[IDC_BYPASS]);
  EXPECT_EQ(plugin.block()->SEAmount, 0) << "showing writes nothing";
}

TEST(RemoteModel, SpeedWithKeepPitchWritesTheCompensatingShift) {
  Remote r;
  r.view.drag(r.model, IDC_SPEED, 12288);
  EXPECT_EQ(r.block().Speed, 12582912);
  EXPECT_EQ(r.block().PSSemitones, 16);
  EXPECT_EQ(r.block().PSCents, 198);
  EXPECT_EQ(r.view.sliders[IDC_PS_SEMITONES], 16);
  EXPECT_EQ(r.view.sliders[IDC_PS_CENTS], 198);
  EXPECT_EQ(r.view.texts[IDC_SEMITONE_READOUT], "4");
  EXPECT_EQ(r.view.texts[IDC_CENT_READOUT], "98");
  EXPECT_EQ(r.view.texts[IDC_SPEED_READOUT], "75%");

  r.model.command(r.view, IDC_KEEP_PITCH);  // off
  EXPECT_FALSE(r.model.keep_pitch());
  // Half speed would need 1200 cents, positions 24 and 100, yet the earlier shift stays until keep
  // pitch is on again.
  r.view.drag(r.model, IDC_SPEED, 8192);
  EXPECT_EQ(r.block().Speed, 8388608);
  EXPECT_EQ(r.block().PSSemitones, 16) << "no compensation with keep pitch off";
  r.model.command(r.view, IDC_KEEP_PITCH);  // on again: compensates at once
  EXPECT_EQ(r.block().PSSemitones, 24);
  EXPECT_EQ(r.block().PSCents, 100);
  EXPECT_EQ(r.view.texts[IDC_SEMITONE_READOUT], "12");
  EXPECT_EQ(r.view.texts[IDC_CENT_READOUT], "0");
}

TEST(RemoteModel, EachSliderWritesItsFieldUnlessItsSectionIsOff) {
  const struct {
    int slider, section_switch;
    int32_t ParameterBlock::*field;
    int position;
    int32_t off_value;   // what the switch writes when it goes off
    bool switch_gates;   // false: the slider writes whatever the switch says
  } cases[] = {
      {IDC_SE_AMOUNT, IDC_SE_SWITCH, &ParameterBlock::SEAmount, 1500, 1024, true},
      {IDC_PS_SEMITONES, IDC_PITCH_SWITCH, &ParameterBlock::PSSemitones, 20, 12, true},
      {IDC_PS_CENTS, IDC_PITCH_SWITCH, &ParameterBlock::PSCents, 150, 100, true},
      {IDC_RVB_AMOUNT, IDC_RVB_SWITCH, &ParameterBlock::RVBAmount, 5000, 0, true},
      {IDC_PS_SWEEP, IDC_PITCH_SWITCH, &ParameterBlock::PSSweep, 300, 8192, false},
      {IDC_RVB_LENGTH, IDC_RVB_SWITCH, &ParameterBlock::RVBLength, 400, 9000, false},
      {IDC_Q_GAIN, IDC_SE_SWITCH, &ParameterBlock::QGain, 500, 11000, false},
  };
  // A fresh Remote per case starts with the section on. For the rows with switch_gates false,
  // off_value is not compared.
  for (const auto& c : cases) {
    Remote r;
    r.view.drag(r.model, c.slider, c.position);
    EXPECT_EQ(r.block().*c.field, c.position) << c.slider;
    r.model.command(r.view, c.section_switch);  // section off
    if (c.switch_gates) {
      EXPECT_EQ(r.block().*c.field, c.off_value) << c.slider;
    }
    // One step further, so a write can be told from the value left by the first drag.
    r.view.drag(r.model, c.slider, c.position + 1);
    EXPECT_EQ(r.block().*c.field, c.switch_gates ? c.off_value : c.position + 1) << c.slider;
    r.model.command(r.view, c.section_switch);  // on again: the slider's position is written
    EXPECT_EQ(r.block().*c.field, c.position + 1) << c.slider;
  }
}

TEST(RemoteModel, PitchSwitchNeutralisesAllThreeFieldsAndRestoresThem) {
  Remote r;
  r.view.drag(r.model, IDC_SPEED, 12288);
  // The speed drag left 16, 198 and 12582912 in the block, so all three fields must change here.
  r.model.command(r.view, IDC_PITCH_SWITCH);
  EXPECT_FALSE(r.model.pitch_on());
  EXPECT_EQ(r.block().PSSemitones, 12);
  EXPECT_EQ(r.block().PSCents, 100);
  EXPECT_EQ(r.block().Speed, 16777216);
  r.view.drag(r.model, IDC_SPEED, 10240);  // read-outs follow, the block does not
  EXPECT_EQ(r.block().Speed, 16777216);
  EXPECT_EQ(r.block().PSSemitones, 12);
  // 10240 is 0.625 of full speed: 1200 x log2(1.6) = 813 cents, so the sliders go to 20 and 113.
  // Switching the section on below copies exactly these into the block.
  EXPECT_EQ(r.view.sliders[IDC_PS_SEMITONES], 20);
  EXPECT_EQ(r.view.texts[IDC_SPEED_READOUT], "62%");
  r.model.command(r.view, IDC_PITCH_SWITCH);
  EXPECT_EQ(r.block().Speed, 10240 * 1024);
  EXPECT_EQ(r.block().PSSemitones, 20);
  EXPECT_EQ(r.block().PSCents, 113);
}

TEST(RemoteModel, BoxesToggleTheirFlags) {
  for (const FlagBox& b : kFlagBoxes) {
    Remote r;
    r.model.command(r.view, b.id);
    EXPECT_EQ(r.block().*b.field, 1) << b.id;
    r.model.command(r.view, b.id);
    EXPECT_EQ(r.block().*b.field, 0) << b.id;
    r.block().*b.field = 5;  // any non-zero value counts as on
    r.model.command(r.view, b.id);
    EXPECT_EQ(r.block().*b.field, 0) << b.id;
  }
}

TEST(RemoteModel, ChannelButtonsRemapAndRedisplayKeepingTheSwitches) {
  Remote r;
  r.model.command(r.view, IDC_RVB_3D);
  // command leaves the check mark to the view, so it is ticked by hand; otherwise the check for B
  // below would hold without a redisplay.
  r.view.checks[IDC_RVB_3D] = true;
  r.model.command(r.view, IDC_RVB_SWITCH);
  r.view.drag(r.model, IDC_SE_AMOUNT, 0);
  r.model.command(r.view, IDC_CHANNEL_B);
  EXPECT_EQ(r.model.channel(), 1);
  // The model was the only holder of A's block and let go of it when it moved to B.
  EXPECT_EQ(r.space.find("Brio parameters A"), nullptr) << "A vanished with its last holder";
  EXPECT_FALSE(r.view.checks[IDC_RVB_3D]) << "B's block has 3D off";
  EXPECT_EQ(r.view.texts[IDC_SE_READOUT], "Normal");
  EXPECT_FALSE(r.model.reverb_on()) << "section switches stay as they were";
  // Reverb was switched off on channel A and stays off, so this drag leaves B's default of 12000
  // alone.
  r.view.drag(r.model, IDC_RVB_AMOUNT, 3000);
  EXPECT_EQ(r.block().RVBAmount, 12000);
}

TEST(RemoteModel, ClipTickReportsAndClearsTheCounter) {
  Remote r;
  EXPECT_FALSE(r.model.clip_tick());
  r.block().ClipCount = 3;
  EXPECT_TRUE(r.model.clip_tick());
  EXPECT_EQ(r.block().ClipCount, 0);
  EXPECT_FALSE(r.model.clip_tick());
  // The counter is compared with 0, not tested for being positive.
  r.block().ClipCount = -1;
  EXPECT_TRUE(r.model.clip_tick());
}

TEST(ClipIndicator, DrawsOnlyChangesAndARepaintShowsTheDarkOne) {
  ClipIndicator ind;
  EXPECT_FALSE(ind.needs_drawing(false));
  EXPECT_TRUE(ind.needs_drawing(true));
  EXPECT_FALSE(ind.needs_drawing(true));
  // begin_paint marks the indicator as lit, so a dark draw counts as a change.
  ind.begin_paint();
  EXPECT_TRUE(ind.needs_drawing(false)) << "a paint always draws the dark indicator";
  EXPECT_TRUE(ind.needs_drawing(true)) << "the next tick that sees clips lights it again";
  EXPECT_TRUE(ind.needs_drawing(false));
}

TEST(RemoteModel, WithoutABlockTheControlsAreOffAndNothingIsWritten) {
  FakeSharedMemorySpace space;
  space.fail_open = true;
  FakeSharedMemory memory(space);
  RemoteModel model(memory);
  FakeView view;
  // Set beforehand so that the false below must come from display.
  view.enabled = true;
  EXPECT_FALSE(model.start());
  model.init_dialog(view);
  EXPECT_FALSE(view.enabled);
  view.drag(model, IDC_SPEED, 12288);
  view.drag(model, IDC_PS_SWEEP, 100);
  for (int id : {IDC_RVB_3D, IDC_SE_SWITCH, IDC_PITCH_SWITCH, IDC_RVB_SWITCH, IDC_KEEP_PITCH}) model.command(view, id);
  EXPECT_FALSE(model.clip_tick());
  EXPECT_TRUE(space.blocks.empty());
  space.fail_open = false;
  model.command(view, IDC_CHANNEL_B);  // the user tries again
  EXPECT_TRUE(model.mapped());
  EXPECT_TRUE(view.enabled);
  // The sweep drag above had put 1ms here, so 30ms comes from channel B's fresh block.
  EXPECT_EQ(view.texts[IDC_WINDOW_READOUT], "30ms");
  EXPECT_TRUE(model.close());
  EXPECT_FALSE(model.mapped());
}

}  // namespace
