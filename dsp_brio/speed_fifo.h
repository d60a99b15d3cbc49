#pragma once
// The slow-down: incoming 16-bit stereo frames queue up in a FIFO of large chunks, and the
// resampler reads them back more slowly by linear interpolation with an 8.24 phase.
#include <cstddef>
#include <cstdint>

class SpeedFifo {
 public:
  static constexpr int kChunkFrames = 65536;
  static constexpr uint32_t kUnity = 16777216;  // 1.0 in 8.24
  // Speeds are held to 0.5..1.0. Below 0.5 the backlog would grow faster than the remote can
  // ever ask for; above 1.0 the resampler (one input frame per output frame at most) would only
  // let its phase run away.
  static constexpr uint32_t kSlowest = kUnity / 2;
  // At most this many chunks (256 KB each) exist; a chunk beyond them counts as an allocation
  // that failed. 1024 chunks hold about 25 minutes of 44.1 kHz backlog, far more than a
  // half-speed evening produces, and keep a 32-bit player clear of running out of addresses.
  static constexpr int kDefaultChunkLimit = 1024;

  SpeedFifo() = default;
  SpeedFifo(const SpeedFifo&) = delete;
  SpeedFifo& operator=(const SpeedFifo&) = delete;
  ~SpeedFifo();

  // Start entry: every chunk goes to the spare list and the interpolation state is zeroed.
  void reset();
  // Queues `frames` interleaved stereo frames. When no chunk can be had, the frames that do not
  // fit are dropped: the music keeps playing from the backlog, which then shrinks and frees a
  // chunk again.
  void append(const int16_t* stereo, int frames);
  // Produces `frames` frames at `speed` (8.24, held to 0.5..1.0) into left/right.
  void resample(float* left, float* right, int frames, uint32_t speed);

  // Frames queued and not yet read.
  size_t backlog() const;
  int chunks_owned() const { return chunks_owned_; }
  int spare_chunks() const;
  uint32_t phase() const { return phase_; }
  void set_chunk_limit(int limit) { chunk_limit_ = limit; }
  size_t dropped_frames() const { return dropped_; }

  static uint32_t effective_speed(uint32_t speed);

 private:
  struct Chunk {
    int16_t frames[kChunkFrames][2];
    int32_t written;
    int32_t read;
    Chunk* next;
  };
  Chunk* take_chunk();
  void retire_head();
  void free_list(Chunk* list);

  Chunk* head_ = nullptr;   // read side
  Chunk* tail_ = nullptr;   // write side
  Chunk* spare_ = nullptr;  // emptied chunks kept for reuse
  int chunks_owned_ = 0;
  int chunk_limit_ = kDefaultChunkLimit;
  size_t dropped_ = 0;
  double prev_left_ = 0, prev_right_ = 0;
  uint32_t phase_ = 0;
};
