#pragma once
// What the remote control's window does, free of the system: each control's effect on the
// shared parameter block, the read-outs, the keep-pitch compensation and the clip indicator.
// The dialog shell forwards its notifications here and lets this code drive its controls
// through RemoteView.
#include <cstdint>
#include <string>

#include "common/shared_memory.h"
#include "dsp_brio/block_channel.h"
#include "dsp_brio/parameter_block.h"

// The dialog as the model sees it.
class RemoteView {
 public:
  virtual ~RemoteView() = default;
  virtual int slider_position(int id) = 0;
  virtual void set_slider(int id, int position) = 0;
  virtual void set_text(int id, const std::string& text) = 0;
  virtual void set_check(int id, bool checked) = 0;
  // Every control that shows or moves the block (all but the channel buttons). Off while no
  // block is held, so the user sees that the remote has nothing to steer.
  virtual void enable_block_controls(bool enabled) = 0;
};

// The switches that take a section's effect out of the block (`always`: a slider no switch
// governs). While a section is off its sliders move only their read-outs.
enum class Section { always, enhancer, pitch, reverb, count };

// A slider and the block field it shows, in units of `scale`; its range is the field's (see
// kParameterKeys) in those units. `off_value` is what the field holds while its section is off;
// `readout` (if any) shows a position in the text control `readout_id`.
struct SliderSpec {
  int id;
  int32_t ParameterBlock::*field;
  int scale;
  int line, page;
  Section section;
  int32_t off_value;
  int readout_id;
  std::string (*readout)(int position);

  int min() const { return parameter_key(field).min / scale; }
  int max() const { return parameter_key(field).max / scale; }
  int position(int32_t value) const { return static_cast<int>(static_cast<uint32_t>(value) / static_cast<uint32_t>(scale)); }
  int32_t value_at(int position) const { return static_cast<int32_t>(static_cast<uint32_t>(position) * static_cast<uint32_t>(scale)); }
};
extern const SliderSpec kRemoteSliders[8];

// Read-outs, numbers truncated toward zero.
std::string enhancer_readout(int32_t se_amount);  // "Mono", "No Center", "Normal" or "%d%%"
std::string semitone_readout(int position);       // position - 12
std::string cent_readout(int position);           // position - 100
std::string window_readout(int32_t ps_sweep);     // "%dms", 1 + 59 x sweep / 16384
std::string speed_readout(int position);          // "%d%%", position x 100 / 16384

// The upward shift that cancels a slow-down to `speed` (8.24), and the slider positions for it.
struct PitchCompensation {
  int cents;               // trunc(1200 x log2(1.0 / speed)): 0 at full speed, 1200 at half
  int semitone_position;   // cents / 100 + 12
  int cent_position;       // cents % 100 + 100
};
PitchCompensation compensate_pitch(uint32_t speed);

// Lights the indicator only on changes; a repaint draws the dark one.
class ClipIndicator {
 public:
  // True when the indicator must be drawn for `lit` (it differs from what was drawn last).
  bool needs_drawing(bool lit);
  // At the start of a paint: the next draw for the dark state always happens.
  void begin_paint() { shown_ = true; }

 private:
  bool shown_ = false;
};

class RemoteModel {
 public:
  explicit RemoteModel(SharedMemory& memory) : channel_(memory) {}

  // Program start: channel A with the remote's defaults. False when it could not be mapped.
  bool start() { return channel_.map(0, remote_default_block()); }
  // Dialog start: the block's values into the controls; every section on, keep pitch on.
  void init_dialog(RemoteView& view);
  // The block's values into sliders, read-outs and boxes.
  void display(RemoteView& view);
  // A slider was moved; its new position is read from the view.
  void slider_moved(RemoteView& view, int id);
  // A switch, box or channel button was clicked.
  void command(RemoteView& view, int id);
  // Timer tick: whether the plug-in clipped since the last tick; the counter is cleared.
  bool clip_tick();
  // Dialog end.
  bool close() { return channel_.release(); }

  bool mapped() const { return channel_.block() != nullptr; }
  int channel() const { return channel_.channel(); }
  bool pitch_on() const { return section_on(Section::pitch); }
  bool reverb_on() const { return section_on(Section::reverb); }
  bool keep_pitch() const { return keep_pitch_; }

 private:
  // Writes a field when a block is held; without one there is nothing to write.
  void write(int32_t ParameterBlock::*field, int32_t value);
  int32_t read(int32_t ParameterBlock::*field) const;
  void toggle(int32_t ParameterBlock::*field);
  void compensate(RemoteView& view, uint32_t speed);
  bool section_on(Section section) const { return section_on_[static_cast<int>(section)]; }
  // The section's fields go to their off values, or back to their sliders' positions.
  void flip_section(RemoteView& view, Section section);
  void switch_channel(RemoteView& view, int channel);

  BlockChannel channel_;
  bool section_on_[static_cast<int>(Section::count)] = {true, true, true, true};
  bool keep_pitch_ = true;
};
