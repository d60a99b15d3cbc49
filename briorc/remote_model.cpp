/*
 * Turns slider moves and button clicks into writes to the parameter block of the current channel,
 * and turns the block's values back into slider positions, read-outs and check marks. The dialog
 * calls init_dialog first, then slider_moved and command, which read positions from the view and
 * store them through write. The section switches live in the model and not in the block: switching
 * a section off puts a neutral value in the block while the slider keeps the setting to restore.
 * Without a mapped block the writes are dropped.
 */
#include "remote_model.h"

#include <cmath>
#include <cstdio>

#include "common/lookup_table.h"
#include "control_ids.h"

namespace {
// The speed slider shows `Speed` in units of 1024.
constexpr int32_t kSpeedStep = 1024;
}  // namespace

// display walks this table, while slider_moved handles its ids in a switch, so a new slider needs
// an entry in both. Speed alone is scaled: 16777216 in the block is position 16384.
const SliderSpec kRemoteSliders[8] = {
    {IDC_SE_AMOUNT, &ParameterBlock::SEAmount, 1, 4, 64},
    {IDC_PS_SEMITONES, &ParameterBlock::PSSemitones, 1, 1, 1},
    {IDC_PS_CENTS, &ParameterBlock::PSCents, 1, 1, 10},
    {IDC_PS_SWEEP, &ParameterBlock::PSSweep, 1, 32, 256},
    {IDC_SPEED, &ParameterBlock::Speed, kSpeedStep, 32, 256},
    {IDC_RVB_AMOUNT, &ParameterBlock::RVBAmount, 1, 32, 256},
    {IDC_RVB_LENGTH, &ParameterBlock::RVBLength, 1, 32, 256},
    {IDC_Q_GAIN, &ParameterBlock::QGain, 1, 32, 256},
};

namespace {

// The check boxes that each flip one flag of the block.
using Flag = int32_t ParameterBlock::*;
constexpr std::pair<int, Flag> kFlagBoxes[] = {{IDC_RVB_3D, &ParameterBlock::RVB3D},
                                               {IDC_RVB_INV, &ParameterBlock::RVBInv},
                                               {IDC_Q_DITHER, &ParameterBlock::QDither},
                                               {IDC_BYPASS, &ParameterBlock::Bypass}};

std::string format_int(const char* format, long long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// The named values are tested before the division, so 2048 never reads as 100%. Other amounts are
// a signed distance from 1024: 1536 gives 512 x 100 / 1024 = 50%, and 1000 gives -2%.
std::string enhancer_readout(int32_t se_amount) {
  if (se_amount == 0) return "Mono";
  if (se_amount == 2048) return "No Center";
  if (se_amount == 1024) return "Normal";
  return format_int("%lld%%", (static_cast<long long>(se_amount) - 1024) * 100 / 1024);
}

std::string semitone_readout(int position) { return format_int("%lld", static_cast<long long>(position) - 12); }

std::string cent_readout(int position) { return format_int("%lld", static_cast<long long>(position) - 100); }

std::string window_readout(int32_t ps_sweep) {
  return format_int("%lldms", 1 + 59 * static_cast<long long>(ps_sweep) / 16384);
}

std::string speed_readout(int position) { return format_int("%lld%%", static_cast<long long>(position) * 100 / 16384); }

// A speed of 12582912 is 0.75, which needs 1200 x log2(4 / 3) = 498 cents: 4 semitones and 98
// cents, at positions 16 and 198. Above full speed the shift is negative, and / and % both
// truncate toward zero, so -150 cents becomes positions 11 and 50.
PitchCompensation compensate_pitch(uint32_t speed) {
  PitchCompensation c{};
  if (speed == 0) speed = 1;  // the slider never goes there; keep the logarithm finite
  c.cents = static_cast<int>(1200.0 * std::log2(16777216.0 / speed));
  c.semitone_position = c.cents / 100 + 12;
  c.cent_position = c.cents % 100 + 100;
  return c;
}

// The new state is recorded before anything is drawn, so a caller that gets true has to draw it
// now; the next call with the same state returns false.
bool ClipIndicator::needs_drawing(bool lit) {
  if (lit == shown_) return false;
  shown_ = lit;
  return true;
}

void RemoteModel::write(int32_t ParameterBlock::*field, int32_t value) {
  if (ParameterBlock* b = channel_.block()) store_field(b->*field, value);
}

int32_t RemoteModel::read(int32_t ParameterBlock::*field) const {
  const ParameterBlock* b = channel_.block();
  return b ? load_field(b->*field) : 0;
}

void RemoteModel::toggle(int32_t ParameterBlock::*field) { write(field, read(field) == 0 ? 1 : 0); }

void RemoteModel::init_dialog(RemoteView& view) {
  display(view);
  enhancer_on_ = pitch_on_ = reverb_on_ = keep_pitch_ = true;
  for (int id : {IDC_SE_SWITCH, IDC_PITCH_SWITCH, IDC_RVB_SWITCH, IDC_KEEP_PITCH, IDC_CHANNEL_A})
    view.set_check(id, true);
}

// The enabling comes before the early return so that a missing block greys the controls; sliders
// and texts then keep their last contents.
void RemoteModel::display(RemoteView& view) {
  view.enable_block_controls(mapped());
  if (!mapped()) return;
  // One copy feeds everything below, so a slider and its read-out agree even if another process
  // changes the block meanwhile.
  const ParameterBlock b = *channel_.block();
  for (const SliderSpec& s : kRemoteSliders) view.set_slider(s.id, s.position(b.*s.field));
  const int speed_position = static_cast<int>(static_cast<uint32_t>(b.Speed) / kSpeedStep);
  view.set_text(IDC_SE_READOUT, enhancer_readout(b.SEAmount));
  view.set_text(IDC_SEMITONE_READOUT, semitone_readout(b.PSSemitones));
  view.set_text(IDC_CENT_READOUT, cent_readout(b.PSCents));
  view.set_text(IDC_WINDOW_READOUT, window_readout(b.PSSweep));
  view.set_text(IDC_SPEED_READOUT, speed_readout(speed_position));
  for (const auto& [id, field] : kFlagBoxes) view.set_check(id, b.*field != 0);
}

void RemoteModel::compensate(RemoteView& view, uint32_t speed) {
  const PitchCompensation c = compensate_pitch(speed);
  // Only the block is guarded by the switch. The sliders follow regardless, because switching the
  // section on again writes their positions.
  if (pitch_on_) {
    write(&ParameterBlock::PSSemitones, c.semitone_position);
    write(&ParameterBlock::PSCents, c.cent_position);
  }
  view.set_slider(IDC_PS_SEMITONES, c.semitone_position);
  view.set_slider(IDC_PS_CENTS, c.cent_position);
  view.set_text(IDC_SEMITONE_READOUT, format_int("%lld", c.cents / 100));
  view.set_text(IDC_CENT_READOUT, format_int("%lld", c.cents % 100));
}

void RemoteModel::slider_moved(RemoteView& view, int id) {
  const int position = view.slider_position(id);
  switch (id) {
    case IDC_PS_SEMITONES:
      if (pitch_on_) write(&ParameterBlock::PSSemitones, position);
      view.set_text(IDC_SEMITONE_READOUT, semitone_readout(position));
      break;
    case IDC_PS_CENTS:
      if (pitch_on_) write(&ParameterBlock::PSCents, position);
      view.set_text(IDC_CENT_READOUT, cent_readout(position));
      break;
    case IDC_PS_SWEEP:
      write(&ParameterBlock::PSSweep, position);
      // With a block the text comes from the stored field; without one read would give 0, so the
      // slider's position is used.
      view.set_text(IDC_WINDOW_READOUT, window_readout(mapped() ? read(&ParameterBlock::PSSweep) : position));
      break;
    case IDC_SPEED: {
      const uint32_t speed = static_cast<uint32_t>(position) * kSpeedStep;
      if (pitch_on_) write(&ParameterBlock::Speed, static_cast<int32_t>(speed));
      view.set_text(IDC_SPEED_READOUT, speed_readout(position));
      if (keep_pitch_) compensate(view, speed);
      break;
    }
    case IDC_SE_AMOUNT:
      if (enhancer_on_) write(&ParameterBlock::SEAmount, position);
      view.set_text(IDC_SE_READOUT, enhancer_readout(position));
      break;
    case IDC_Q_GAIN:
      write(&ParameterBlock::QGain, position);
      break;
    case IDC_RVB_AMOUNT:
      if (reverb_on_) write(&ParameterBlock::RVBAmount, position);
      break;
    case IDC_RVB_LENGTH:
      write(&ParameterBlock::RVBLength, position);
      break;
    default:
      break;
  }
}

void RemoteModel::switch_channel(RemoteView& view, int channel) {
  channel_.map(channel, remote_default_block());
  display(view);
}

void RemoteModel::command(RemoteView& view, int id) {
  // Boxes flip the stored flag, not the view's check mark. An id outside the table yields a null
  // member pointer and goes on to the switch.
  if (const Flag field = value_for(kFlagBoxes, id, nullptr)) {
    toggle(field);
    return;
  }
  switch (id) {
    case IDC_SE_SWITCH:
      // The flag still holds the old state here: on means that this click turns the section off,
      // so the neutral 1024 is written.
      write(&ParameterBlock::SEAmount, enhancer_on_ ? 1024 : view.slider_position(IDC_SE_AMOUNT));
      enhancer_on_ = !enhancer_on_;
      break;
    case IDC_PITCH_SWITCH:
      if (pitch_on_) {
        write(&ParameterBlock::PSSemitones, 12);
        write(&ParameterBlock::PSCents, 100);
        write(&ParameterBlock::Speed, kSpeedUnity);
      } else {
        write(&ParameterBlock::PSSemitones, view.slider_position(IDC_PS_SEMITONES));
        write(&ParameterBlock::PSCents, view.slider_position(IDC_PS_CENTS));
        write(&ParameterBlock::Speed, view.slider_position(IDC_SPEED) * kSpeedStep);
      }
      pitch_on_ = !pitch_on_;
      break;
    case IDC_RVB_SWITCH:
      write(&ParameterBlock::RVBAmount, reverb_on_ ? 0 : view.slider_position(IDC_RVB_AMOUNT));
      reverb_on_ = !reverb_on_;
      break;
    case IDC_KEEP_PITCH:
      keep_pitch_ = !keep_pitch_;
      // Turning this on applies the shift for the current speed at once; turning it off leaves the
      // last shift in place.
      if (keep_pitch_) compensate(view, static_cast<uint32_t>(view.slider_position(IDC_SPEED)) * kSpeedStep);
      break;
    case IDC_CHANNEL_A:
      switch_channel(view, 0);
      break;
    case IDC_CHANNEL_B:
      switch_channel(view, 1);
      break;
    default:
      break;
  }
}

bool RemoteModel::clip_tick() {
  ParameterBlock* b = channel_.block();
  if (!b) return false;
  const bool clipped = load_field(b->ClipCount) != 0;
  store_field(b->ClipCount, 0);
  return clipped;
}
