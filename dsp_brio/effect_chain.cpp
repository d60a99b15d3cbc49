/*
 * Converts 16-bit slices to float left and right buffers shared by the stages, and back at the
 * end. update() must run before a call's slices, because it derives the speed, gains and switches
 * they use.
 */
#include "effect_chain.h"

#include "stereo_enhancer.h"

void EffectChain::start(int sample_rate, const ParameterBlock& settings) {
  reverb_.start();
  pitch_.start(sample_rate, settings);
  fifo_.reset();
  speed_active_ = false;
}

void EffectChain::update(const ParameterBlock& settings) {
  speed_ = static_cast<uint32_t>(settings.Speed);
  // Stays set when the speed returns to 1.0: the FIFO still holds unread frames, and bypassing it
  // would skip them.
  if (speed_ != SpeedFifo::kUnity) speed_active_ = true;
  stereo_k_ = stereo_coefficient(settings.SEAmount);
  pitch_.update(settings);
  reverb_.update(settings);
  output_.update(settings.QGain, settings.QDither != 0);
}

int EffectChain::process_slice(int16_t* samples, int frames, bool mono) {
  const int16_t* source = samples;
  if (mono) {
    for (int i = 0; i < frames; ++i) expanded_[i][0] = expanded_[i][1] = samples[i];
    source = expanded_[0];
  }
  if (speed_active_) {
    // Queued before reading: resampling takes at most one frame per output frame, so this slice
    // always suffices.
    fifo_.append(source, frames);
    fifo_.resample(left_, right_, frames, speed_);
  } else {
    for (int i = 0; i < frames; ++i) {
      left_[i] = source[2 * i];
      right_[i] = source[2 * i + 1];
    }
  }
  enhance_stereo(left_, right_, frames, stereo_k_);
  if (pitch_.active()) pitch_.process(left_, right_, frames);
  if (reverb_.active()) {
    // Summed before the reverb adds its output to these same buffers.
    for (int i = 0; i < frames; ++i) mono_sum_[i] = left_[i] + right_[i];
    reverb_.process(mono_sum_, left_, right_, frames);
  }
  return mono ? output_.write_mono(left_, right_, samples, frames)
              : output_.write_stereo(left_, right_, samples, frames);
}
