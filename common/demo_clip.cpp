/*
 * Sums sines that depend only on each frame's time, so no state carries from one frame to the
 * next.
 */
#include "demo_clip.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Twelve steps double the frequency around note 69 at 440 Hz, so 57 gives 220 Hz.
double note_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }
}  // namespace

PcmClip make_demo_clip(double seconds) {
  PcmClip clip;
  clip.sample_rate = 44100;
  clip.channels = 2;
  const size_t frames = static_cast<size_t>(seconds * clip.sample_rate);
  clip.samples.resize(frames * 2);
  // C - A minor - F - G, half a second per melody note, two seconds per chord.
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  const int melody[16] = {72, 76, 79, 76, 72, 69, 72, 76, 77, 72, 69, 65, 74, 71, 67, 71};
  const double beat = 0.5;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / clip.sample_rate;
    // Chords and melody both wrap after eight seconds: at t = 9, bar is 4 % 4 = 0 and step 18
    // picks melody[2].
    const int bar = static_cast<int>(t / 2.0) % 4;
    const int step = static_cast<int>(t / beat);
    const double in_beat = t - step * beat;
    double pad = 0;
    for (int n : chords[bar]) pad += std::sin(2 * kPi * note_hz(n) * t) + 0.3 * std::sin(4 * kPi * note_hz(n) * t);
    pad *= 0.08;
    const double pluck_env = std::exp(-6.0 * in_beat);
    const double f = note_hz(melody[step % 16]);
    const double pluck = pluck_env * (std::sin(2 * kPi * f * t) + 0.5 * std::sin(4 * kPi * f * t) +
                                      0.25 * std::sin(6 * kPi * f * t)) * 0.22;
    // The decay restarts every second, so each chord gets two bass notes, two octaves below its
    // first note.
    const double bass = std::exp(-3.0 * std::fmod(t, 1.0)) * std::sin(2 * kPi * note_hz(chords[bar][0] - 24) * t) * 0.3;
    const double left = 0.7 * pluck + pad + bass;
    const double right = 0.3 * pluck + pad + bass;
    // Pluck, pad and bass reach at most 0.27 + 0.312 + 0.3, about 0.88, so the scaled value stays
    // within int16_t.
    clip.samples[2 * i] = static_cast<int16_t>(std::lrint(left * 32767 * 0.8));
    clip.samples[2 * i + 1] = static_cast<int16_t>(std::lrint(right * 32767 * 0.8));
  }
  return clip;
}
