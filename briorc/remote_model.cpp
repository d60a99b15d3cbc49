/*
 * Turns control notifications into writes to the shared parameter block and feeds the block's
 * values back to the view. Static tables tie control ids to block fields, so slider moves, flag
 * clicks and section switches share a few generic paths. A slider move is converted to field
 * units, written if its section is on, and echoed in its read-out; a speed move may then also
 * reset the pitch. Switching channels maps another block and redisplays from it. Section and
 * keep-pitch states live in the model, not in the block.
 */
#include "remote_model.h"

#include <cmath>
#include <cstdio>

#include "common/lookup_table.h"
#include "control_ids.h"

namespace {
// The speed slider shows `Speed` in units of 1024.
constexpr int32_t kSpeedStep = 1024;

// Defaults and limits come from the parameter keys, so the read-outs and off values below follow
// the same table as the sliders' ranges.
constexpr const ParameterKey& kEnhancer = parameter_key(&ParameterBlock::SEAmount);
constexpr const ParameterKey& kSemitones = parameter_key(&ParameterBlock::PSSemitones);
constexpr const ParameterKey& kCents = parameter_key(&ParameterBlock::PSCents);
constexpr const ParameterKey& kSweep = parameter_key(&ParameterBlock::PSSweep);
constexpr const ParameterKey& kSpeed = parameter_key(&ParameterBlock::Speed);
}  // namespace

// A section that is off leaves its fields at rest: the enhancer and the pitch at their defaults,
// the reverb silent.
const SliderSpec kRemoteSliders[8] = {
    {IDC_SE_AMOUNT, &ParameterBlock::SEAmount, 1, 4, 64, Section::enhancer, kEnhancer.default_value, IDC_SE_READOUT,
     enhancer_readout},
    {IDC_PS_SEMITONES, &ParameterBlock::PSSemitones, 1, 1, 1, Section::pitch, kSemitones.default_value,
     IDC_SEMITONE_READOUT, semitone_readout},
    {IDC_PS_CENTS, &ParameterBlock::PSCents, 1, 1, 10, Section::pitch, kCents.default_value, IDC_CENT_READOUT,
     cent_readout},
    {IDC_PS_SWEEP, &ParameterBlock::PSSweep, 1, 32, 256, Section::always, 0, IDC_WINDOW_READOUT, window_readout},
    {IDC_SPEED, &ParameterBlock::Speed, kSpeedStep, 32, 256, Section::pitch, kSpeed.default_value, IDC_SPEED_READOUT,
     speed_readout},
    {IDC_RVB_AMOUNT, &ParameterBlock::RVBAmount, 1, 32, 256, Section::reverb, 0, 0, nullptr},
    {IDC_RVB_LENGTH, &ParameterBlock::RVBLength, 1, 32, 256, Section::always, 0, 0, nullptr},
    {IDC_Q_GAIN, &ParameterBlock::QGain, 1, 32, 256, Section::always, 0, 0, nullptr},
};

namespace {

// The check boxes that each flip one flag of the block.
using Flag = int32_t ParameterBlock::*;
constexpr std::pair<int, Flag> kFlagBoxes[] = {{IDC_RVB_3D, &ParameterBlock::RVB3D},
                                               {IDC_RVB_INV, &ParameterBlock::RVBInv},
                                               {IDC_Q_DITHER, &ParameterBlock::QDither},
                                               {IDC_BYPASS, &ParameterBlock::Bypass}};
constexpr std::pair<int, Section> kSectionSwitches[] = {
    {IDC_SE_SWITCH, Section::enhancer}, {IDC_PITCH_SWITCH, Section::pitch}, {IDC_RVB_SWITCH, Section::reverb}};

// Null means that the id belongs to no slider in the table; slider_moved then ignores the
// notification.
const SliderSpec* slider_of(int id) {
  for (const SliderSpec& s : kRemoteSliders)
    if (s.id == id) return &s;
  return nullptr;
}

// The format must hold exactly one %lld. A 64-bit number takes at most 20 characters, so a short
// suffix still fits in the buffer.
std::string format_int(const char* format, long long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// The named points are tested first; other values show their signed distance from the default in
// percent. With a default of 1024, 1536 gives 512 * 100 / 1024 = 50%.
std::string enhancer_readout(int32_t se_amount) {
  if (se_amount == 0) return "Mono";
  if (se_amount == kEnhancer.max) return "No Center";
  if (se_amount == kEnhancer.default_value) return "Normal";
  return format_int("%lld%%", (static_cast<long long>(se_amount) - kEnhancer.default_value) * 100 / kEnhancer.default_value);
}

std::string semitone_readout(int position) {
  return format_int("%lld", static_cast<long long>(position) - kSemitones.default_value);
}

std::string cent_readout(int position) { return format_int("%lld", static_cast<long long>(position) - kCents.default_value); }

// The product is taken before the division, in 64 bits, to keep precision: a sweep of 8192 out of
// 16384 gives 59 / 2 = 29, plus 1, so 30ms.
std::string window_readout(int32_t ps_sweep) {
  return format_int("%lldms", 1 + 59 * static_cast<long long>(ps_sweep) / kSweep.max);
}

std::string speed_readout(int position) {
  return format_int("%lld%%", static_cast<long long>(position) * 100 / (kSpeed.max / kSpeedStep));
}

// At three quarters speed, 1200 * log2(4 / 3) truncates to 498 cents: 4 semitones and 98 cents, so
// positions 16 and 198 with the defaults of 12 and 100 as the sliders' zero points.
PitchCompensation compensate_pitch(uint32_t speed) {
  PitchCompensation c{};
  if (speed == 0) speed = 1;  // the slider never goes there; keep the logarithm finite
  c.cents = static_cast<int>(1200.0 * std::log2(static_cast<double>(kSpeedUnity) / speed));
  c.semitone_position = c.cents / 100 + kSemitones.default_value;
  c.cent_position = c.cents % 100 + kCents.default_value;
  return c;
}

// The new state is recorded before the caller draws, so a true answer is given once per change and
// the caller has to act on it.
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

// The new state derives from the block's field, not from the check box.
void RemoteModel::toggle(int32_t ParameterBlock::*field) { write(field, read(field) == 0 ? 1 : 0); }

void RemoteModel::init_dialog(RemoteView& view) {
  display(view);
  // This includes the entry for Section::always, which must stay true or slider_moved would stop
  // writing the sliders that no switch governs.
  for (bool& on : section_on_) on = true;
  keep_pitch_ = true;
  for (int id : {IDC_SE_SWITCH, IDC_PITCH_SWITCH, IDC_RVB_SWITCH, IDC_KEEP_PITCH, IDC_CHANNEL_A})
    view.set_check(id, true);
}

void RemoteModel::display(RemoteView& view) {
  view.enable_block_controls(mapped());
  if (!mapped()) return;
  // One copy serves all controls, so a slider and its read-out agree even if the shared block
  // changes meanwhile.
  const ParameterBlock b = *channel_.block();
  for (const SliderSpec& s : kRemoteSliders) view.set_slider(s.id, s.position(b.*s.field));
  for (const SliderSpec& s : kRemoteSliders)
    if (s.readout) view.set_text(s.readout_id, s.readout(s.position(b.*s.field)));
  for (const auto& [id, field] : kFlagBoxes) view.set_check(id, b.*field != 0);
}

void RemoteModel::compensate(RemoteView& view, uint32_t speed) {
  const PitchCompensation c = compensate_pitch(speed);
  // With the pitch section off, the block keeps its resting values while sliders and read-outs
  // still move; flip_section picks the positions up when the section comes back on.
  if (pitch_on()) {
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
  const SliderSpec* s = slider_of(id);
  if (!s) return;
  const int32_t value = s->value_at(position);
  if (section_on(s->section)) write(s->field, value);
  if (s->readout) view.set_text(s->readout_id, s->readout(position));
  // This runs after the speed is written and replaces any shift set by hand. Moving the pitch
  // sliders themselves triggers no compensation, so a manual shift lasts until the next speed
  // move.
  if (s->field == &ParameterBlock::Speed && keep_pitch_) compensate(view, static_cast<uint32_t>(value));
}

void RemoteModel::flip_section(RemoteView& view, Section section) {
  bool& on = section_on_[static_cast<int>(section)];
  // The sliders stay where they are when a section goes off, which is how its settings are
  // remembered: with the reverb slider at 3000, switching off writes 0 and switching on writes
  // 3000 again. The flag is flipped last because the loop needs the old state.
  for (const SliderSpec& s : kRemoteSliders)
    if (s.section == section) write(s.field, on ? s.off_value : s.value_at(view.slider_position(s.id)));
  on = !on;
}

void RemoteModel::switch_channel(RemoteView& view, int channel) {
  channel_.map(channel, remote_default_block());
  display(view);
}

void RemoteModel::command(RemoteView& view, int id) {
  // The fallbacks double as "not in this table": no flag box has a null field and no switch
  // governs Section::always.
  if (const Flag field = value_for(kFlagBoxes, id, nullptr)) {
    toggle(field);
    return;
  }
  if (const Section section = value_for(kSectionSwitches, id, Section::always); section != Section::always) {
    flip_section(view, section);
    return;
  }
  switch (id) {
    case IDC_KEEP_PITCH:
      keep_pitch_ = !keep_pitch_;
      // The speed is taken from the slider because the block holds the default speed while the
      // pitch section is off. Turning keep pitch off leaves the current shift in place.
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
  // Without a block there is no clipping to report, so the indicator goes dark.
  if (!b) return false;
  const bool clipped = load_field(b->ClipCount) != 0;
  store_field(b->ClipCount, 0);
  return clipped;
}
