#include "speed_fifo.h"

#include <algorithm>
#include <cstring>
#include <new>

SpeedFifo::~SpeedFifo() {
  free_list(head_);
  free_list(spare_);
}

void SpeedFifo::free_list(Chunk* list) {
  while (list) {
    Chunk* next = list->next;
    delete list;
    list = next;
  }
}

void SpeedFifo::reset() {
  if (tail_) {
    tail_->next = spare_;
    spare_ = head_;
  }
  head_ = tail_ = nullptr;
  prev_left_ = prev_right_ = 0;
  phase_ = 0;
}

SpeedFifo::Chunk* SpeedFifo::take_chunk() {
  Chunk* c = spare_;
  if (c) {
    spare_ = c->next;
  } else {
    if (chunks_owned_ >= chunk_limit_) return nullptr;
    c = new (std::nothrow) Chunk;
    if (!c) return nullptr;
    ++chunks_owned_;
  }
  c->written = 0;
  c->read = 0;
  c->next = nullptr;
  return c;
}

void SpeedFifo::append(const int16_t* stereo, int frames) {
  while (frames > 0) {
    if (!tail_ || tail_->written == kChunkFrames) {
      Chunk* c = take_chunk();
      if (!c) {
        dropped_ += static_cast<size_t>(frames);
        return;
      }
      if (tail_)
        tail_->next = c;
      else
        head_ = c;
      tail_ = c;
    }
    const int n = std::min(frames, kChunkFrames - tail_->written);
    std::memcpy(tail_->frames[tail_->written], stereo, static_cast<size_t>(n) * 2 * sizeof(int16_t));
    tail_->written += n;
    stereo += 2 * n;
    frames -= n;
  }
}

uint32_t SpeedFifo::effective_speed(uint32_t speed) { return std::clamp(speed, kSlowest, kUnity); }

void SpeedFifo::resample(float* __restrict left, float* __restrict right, int frames, uint32_t speed) {
  speed = effective_speed(speed);
  // At most one frame is read per output frame: when the head chunk holds enough unread frames
  // for the whole slice, the slice runs on a plain pointer without chunk bookkeeping.
  if (head_ && head_->written - head_->read >= frames) {
    const int16_t(*src)[2] = head_->frames + head_->read;
    double prev_left = prev_left_, prev_right = prev_right_;
    uint32_t phase = phase_;
    int read = 0;
    for (int i = 0; i < frames; ++i) {
      const double cur_left = src[read][0], cur_right = src[read][1];
      const double t = phase * (1.0 / 16777216.0);
      left[i] = static_cast<float>(prev_left + (cur_left - prev_left) * t);
      right[i] = static_cast<float>(prev_right + (cur_right - prev_right) * t);
      phase += speed;
      // The speed is at most 1.0, so the phase passes 1.0 at most once: the carry is 0 or 1.
      const uint32_t carry = phase >> 24;
      phase &= kUnity - 1;
      read += static_cast<int>(carry);
      if (carry) {
        prev_left = cur_left;
        prev_right = cur_right;
      }
    }
    prev_left_ = prev_left;
    prev_right_ = prev_right;
    phase_ = phase;
    head_->read += read;
    if (head_->read == kChunkFrames) retire_head();
    return;
  }
  for (int i = 0; i < frames; ++i) {
    // With nothing left to read (only after input was dropped) the output holds its last value.
    const bool have = head_ && head_->read < head_->written;
    const double cur_left = have ? head_->frames[head_->read][0] : prev_left_;
    const double cur_right = have ? head_->frames[head_->read][1] : prev_right_;
    const double t = phase_ * (1.0 / 16777216.0);
    left[i] = static_cast<float>(prev_left_ + (cur_left - prev_left_) * t);
    right[i] = static_cast<float>(prev_right_ + (cur_right - prev_right_) * t);
    phase_ += speed;
    if (phase_ >= kUnity) {
      phase_ -= kUnity;
      prev_left_ = cur_left;
      prev_right_ = cur_right;
      if (have && ++head_->read == kChunkFrames) retire_head();
    }
  }
}

// A chunk read to its end goes to the spare list; the next one becomes the head.
void SpeedFifo::retire_head() {
  Chunk* done = head_;
  head_ = done->next;
  if (!head_) tail_ = nullptr;
  done->next = spare_;
  spare_ = done;
}

size_t SpeedFifo::backlog() const {
  size_t n = 0;
  for (const Chunk* c = head_; c; c = c->next) n += static_cast<size_t>(c->written - c->read);
  return n;
}

int SpeedFifo::spare_chunks() const {
  int n = 0;
  for (const Chunk* c = spare_; c; c = c->next) ++n;
  return n;
}
