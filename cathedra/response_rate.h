#pragma once
// Bringing an impulse response to the processing rate.
//
// Between 22050 and 44100 Hz the response is stretched (each stored frame used twice) or thinned
// (every other frame); at any other pair of rates it is resampled band-limited, by a windowed-sinc
// interpolator whose phases are tabulated, and scaled by file rate / processing rate so that its
// frequency response keeps its level: a song sounds the same through it at 48 kHz as at 44.1 kHz.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class RateChange { none, stretch, thin, resample };

// How a file at `file_rate` reaches `processing_rate`, and how many frames it then has.
RateChange rate_change_for(int file_rate, int processing_rate);
uint64_t frames_at_processing_rate(uint64_t stored_frames, int file_rate, int processing_rate);

// The windowed-sinc resampler of one or two channels, fed stored frames in order and asked for
// output frames in order. It holds only a window of the input (a few dozen frames), never the
// whole response.
class ResponseResampler {
 public:
  ResponseResampler(int file_rate, int processing_rate);

  // Input frames the next output frame still needs before it can be computed.
  bool needs_input() const { return fed_ <= needed_through_; }
  void feed(double left, double right);
  // The next output frame; call while !needs_input().
  void next(double& left, double& right);

 private:
  int taps_ = 0;            // kernel length, in input frames
  uint64_t step_ = 1;       // input frames per output frame: step_ / phases_in_ (reduced ratio)
  uint64_t out_rate_ = 1;   // the reduced ratio's denominator
  size_t phases_ = 1;       // tabulated fractional positions
  std::vector<float> table_;  // phases_ rows of taps_ weights (scaled and normalised)
  std::vector<double> window_[2];  // the last input frames, a ring of ring_ entries per channel
  size_t ring_ = 0;
  uint64_t fed_ = 0;             // input frames fed so far
  uint64_t produced_ = 0;        // output frames produced so far
  uint64_t needed_through_ = 0;  // the last input frame the next output frame reads
  void plan_next();
};
