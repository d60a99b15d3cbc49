#include "pad_engine.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/error_tone.h"
#include "pad_readouts.h"

// Samples are read from and written to files in the host's byte order.
static_assert(std::endian::native == std::endian::little, "PCM blocks are little-endian on every target");

namespace {

constexpr int kUnity = 16384;  // 1.0 in the mix's 14-bit fixed point
constexpr int kFrom = 1 << 8;  // trigger request: from-beginning flag above the slot number

int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Stereo stream: out = clamp((in * M + pad * g) / 16384), the division truncating toward zero.
// With SSE2 each pair (in, pad) is multiplied and summed by one pmaddwd (M and g fit 16 bits)
// and the saturating pack is the clamp; the result is the same as the scalar form.
void mix_stereo(int16_t* out, const int16_t* pad, int count, int M, int g) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i gains = _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(g) << 16) | static_cast<uint32_t>(M)));
  const __m128i round_toward_zero = _mm_set1_epi32(kUnity - 1);
  auto scale = [&](__m128i x) {
    const __m128i negative_bias = _mm_and_si128(_mm_srai_epi32(x, 31), round_toward_zero);
    return _mm_srai_epi32(_mm_add_epi32(x, negative_bias), 14);
  };
  for (; i + 8 <= count; i += 8) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pad + i));
    const __m128i lo = scale(_mm_madd_epi16(_mm_unpacklo_epi16(in, p), gains));
    const __m128i hi = scale(_mm_madd_epi16(_mm_unpackhi_epi16(in, p), gains));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(lo, hi));
  }
#endif
  for (; i < count; ++i) out[i] = clamp16((out[i] * M + pad[i] * g) / kUnity);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// StreamFile

void StreamFile::prepare_buffer() {
  if (buffer_.empty()) buffer_.resize(kReadBufferBytes);
}

bool StreamFile::open_for_reading(const char* path) {
  close();
  file_ = std::fopen(path, "rb");
  if (!file_) return false;
  // A larger buffer of our own: consecutive blocks are then served without a system call each.
  if (!buffer_.empty()) std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  position_ = 0;
  return true;
}

bool StreamFile::create(const char* path) {
  close();
  file_ = std::fopen(path, "wb");
  position_ = kUnknownPosition;
  return file_ != nullptr;
}

void StreamFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  position_ = kUnknownPosition;
}

size_t StreamFile::read_at(uint64_t offset, void* dest, size_t bytes) {
  if (!file_ || offset > static_cast<uint64_t>(LONG_MAX)) return 0;
  // A pass that goes on where the last read ended needs no seek (a seek would drop the buffer).
  if (offset != position_) {
    position_ = kUnknownPosition;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return 0;
  }
  const size_t got = std::fread(dest, 1, bytes, file_);
  position_ = got == bytes ? offset + got : kUnknownPosition;
  return got;
}

size_t StreamFile::append(const void* src, size_t bytes) {
  return file_ ? std::fwrite(src, 1, bytes, file_) : 0;
}

// ---------------------------------------------------------------------------------------------
// Settings seen by one block, read once at its start.

// The settings as one processing call sees them, taken once at its top, and the music gain in Q14.
struct PadEngine::BlockSettings : PadSettings {
  int mix_gain = 0;
};

PadEngine::PadEngine() {
  for (auto& p : params_) p.store(0);
  init_params(PadSettings{});
}

PadEngine::~PadEngine() { quit(); }

void PadEngine::set(PadParam param, int value) {
  params_[static_cast<int>(param)].store(pad_field(param).bring(value), std::memory_order_relaxed);
}

PadSettings PadEngine::settings() const {
  PadSettings s;
  for (const PadField& f : kPadFields) s.*f.member = get(pad_param(f));
  return s;
}

void PadEngine::init_params(const PadSettings& s) {
  for (const PadField& f : kPadFields) set(pad_param(f), s.*f.member);
}

void PadEngine::init(const std::string& folder_prefix, const PadSettings& s, const SlotPaths& paths) {
  init_params(s);

  folder_prefix_ = folder_prefix;
  record_path_ = folder_prefix + "fxrecord.wav";
  {
    std::lock_guard<suite::Mutex> lock(paths_mutex_);
    for (int i = 0; i < kPadSlots; ++i) {
      slot_paths_[i].reserve(kMaxPathBytes);  // a quick-assign writes into this room
      slot_paths_[i] = paths[i];
    }
    slot_paths_[kQuickSlot - 1] = record_path_;
  }
  close_pad();
  loaded_slot_ = -1;
  direction_ = get(PadParam::reverse);
  position_ = end_ = length_ = 0;
  paused_.store(1);
  trigger_request_.store(0);
  quick_assign_.store(0);
  changed_slots_.store(0);

  StreamFile probe;
  const int state = probe.open_for_reading(record_path_.c_str()) ? static_cast<int>(RecorderState::Ready)
                                                                  : static_cast<int>(RecorderState::Empty);
  recorder_state_.store(state);
  previous_state_ = state;
  initialised_.store(true);
}

void PadEngine::start(int frames) {
  block_frames_ = std::max(frames, 1);
  work_.clear();
  work_.shrink_to_fit();
  // Room for twice the block in stereo: numsamples * 8 bytes.
  work_.assign(static_cast<size_t>(block_frames_) * 4, 0);
  pad_lr_.assign(static_cast<size_t>(block_frames_) * 2, 0);
  pad_.prepare_buffer();
}

void PadEngine::quit() {
  close_pad();
  finish_recording();
  work_.clear();
  work_.shrink_to_fit();
  pad_lr_.clear();
  pad_lr_.shrink_to_fit();
  block_frames_ = 0;
  initialised_.store(false);
}

// ---------------------------------------------------------------------------------------------
// Dialog side

void PadEngine::trigger_slot(int slot, bool from_beginning) {
  if (slot < 1 || slot > kQuickSlot) return;
  trigger_request_.store(slot | (from_beginning ? kFrom : 0));
}

bool PadEngine::play_slot(int slot, bool from_beginning) {
  const bool assigning = quick_assign() && slot >= 1 && slot <= kPadSlots;
  trigger_slot(slot, from_beginning);
  if (assigning) set_recorder_state(RecorderState::Empty);
  return assigning;
}

void PadEngine::set_slot_path(int slot, std::string path) {
  if (slot < 1 || slot > kPadSlots) return;
  path.reserve(kMaxPathBytes);  // the room a later quick-assign writes into
  {
    std::lock_guard<suite::Mutex> lock(paths_mutex_);
    slot_paths_[slot - 1].swap(path);
  }
  changed_slots_.fetch_or(1u << (slot - 1));
  // `path` now holds the old string and is freed here, outside the lock.
}

std::string PadEngine::slot_path(int slot) const {
  if (slot < 1 || slot > kQuickSlot) return {};
  std::lock_guard<suite::Mutex> lock(paths_mutex_);
  return slot_paths_[slot - 1];
}

SlotPaths PadEngine::slot_paths() const {
  SlotPaths out;
  std::lock_guard<suite::Mutex> lock(paths_mutex_);
  for (int i = 0; i < kPadSlots; ++i) out[i] = slot_paths_[i];
  return out;
}

// ---------------------------------------------------------------------------------------------
// Processing

void PadEngine::close_pad() { pad_.close(); }

void PadEngine::finish_recording() {
  if (!record_.is_open()) return;
  write_wav_header(record_.stream(), record_channels_, static_cast<uint32_t>(record_rate_), record_bytes_);
  record_.close();
  recording_open_.store(false);
}

void PadEngine::recorder_step(const int16_t* samples, int frames, int channels, int rate, const BlockSettings& s) {
  const int recording = static_cast<int>(RecorderState::Recording);
  int state = recorder_state_.load();
  if (previous_state_ != recording && state == recording) {
    close_pad();  // the quick sample may be playing from the very file
    std::remove(record_path_.c_str());
    if (record_.create(record_path_.c_str()) && std::fseek(record_.stream(), 44, SEEK_SET) == 0) {
      record_bytes_ = 0;
      recording_open_.store(true);
    } else {
      record_.close();
      state = static_cast<int>(RecorderState::Ready);
      recorder_state_.store(state);
    }
  }
  record_channels_ = channels;
  record_rate_ = rate;
  if (previous_state_ == recording && state != recording) {
    finish_recording();
    loaded_slot_ = -1;  // the quick sample changed under that slot
  }
  if (state == recording && record_.is_open()) {
    // The header's size fields are 32-bit; keep the file well inside them.
    const int64_t limit = std::min<int64_t>(static_cast<int64_t>(rate) * s.samp_max * channels * 2, INT32_MAX - 65536);
    if (static_cast<int64_t>(record_bytes_) < limit) {
      const size_t bytes = static_cast<size_t>(frames) * channels * 2;
      record_bytes_ += static_cast<uint32_t>(record_.append(samples, bytes));
    }
  }
  previous_state_ = state;
}

bool PadEngine::open_slot(int slot_index, bool allow_8bit) {
  close_pad();
  loaded_slot_ = slot_index;
  {
    std::lock_guard<suite::Mutex> lock(paths_mutex_);
    const std::string& path = slot_paths_[slot_index];
    if (path.size() < open_path_.size()) {
      std::memcpy(open_path_.data(), path.c_str(), path.size() + 1);
    } else {
      open_path_[0] = '\0';  // longer than any path the system can open
    }
  }
  if (open_path_[0] == '\0' || !pad_.open_for_reading(open_path_.data())) return true;  // plays nothing
  uint32_t data_size = 0;
  const uint32_t offset = read_wav_header(pad_.stream(), allow_8bit, format_, data_size);
  if (offset == 0) {
    close_pad();
    return false;
  }
  data_offset_ = offset;
  length_ = data_size / format_.block_align;
  return true;
}

void PadEngine::quick_assign_to(int slot_index) {
  close_pad();
  loaded_slot_ = -1;
  char name[kMaxPathBytes];
  std::snprintf(name, sizeof name, "%sfx%02d.wav", folder_prefix_.c_str(), slot_index + 1);
  // Without a recording there is nothing to move, and a file of that name is kept rather than
  // deleted for nothing. (The closed pad file serves to look: no buffer is made for it.)
  const bool have_recording = pad_.open_for_reading(record_path_.c_str());
  pad_.close();
  if (have_recording) {
    std::remove(name);
    std::rename(record_path_.c_str(), name);  // on failure the slot still names the new file
  }
  {
    // The slot's string has room for any name made above: assigning it allocates nothing.
    std::lock_guard<suite::Mutex> lock(paths_mutex_);
    slot_paths_[slot_index].assign(name);
  }
  changed_slots_.fetch_or(1u << slot_index);
  quick_assign_.store(0);
}

bool PadEngine::trigger_step(int16_t* samples, int frames, int channels, int rate, const BlockSettings& s) {
  const int request = trigger_request_.exchange(0);
  if (request == 0) return true;
  const int slot_index = (request & 0xFF) - 1;
  const bool from_beginning = (request & kFrom) != 0;

  if (quick_assign_.load() && slot_index < kPadSlots && !record_.is_open()) {
    quick_assign_to(slot_index);
    return true;
  }
  // The quick sample cannot be played while it is being written.
  if (slot_index == kQuickSlot - 1 && record_.is_open()) return true;

  const uint32_t changed = changed_slots_.exchange(0);
  const bool path_changed = loaded_slot_ >= 0 && (changed & (1u << loaded_slot_)) != 0;
  if (!pad_.is_open() || slot_index != loaded_slot_ || path_changed) {
    if (!open_slot(slot_index, s.allow_8bit != 0)) {
      write_error_tone(samples, frames, channels, rate);
      return false;
    }
  }
  if (pad_.is_open()) {
    position_ = from_beginning ? 0 : length_ * s.start / 1000;
    falloff_gain_ = kUnity;
    paused_.store(0);
    previous_left_ = previous_right_ = 0;
    pair_phase_ = 0;
  }
  return true;
}

int64_t PadEngine::mirror(int64_t position) const {
  int64_t m;
  if (position == 0) {
    m = length_ - 1;
  } else if (position < length_) {
    m = length_ - position;
  } else {
    m = length_ - position + end_;
  }
  return std::max<int64_t>(m, 0);
}

size_t PadEngine::read_frames(int64_t first_stored_frame, int64_t count, int16_t* dest) {
  const int channels = format_.channels;
  const int frame_bytes = channels * format_.sample_bytes;
  const uint64_t offset = data_offset_ + static_cast<uint64_t>(first_stored_frame) * frame_bytes;
  const size_t got = pad_.read_at(offset, dest, static_cast<size_t>(count) * frame_bytes);
  const size_t frames = got / frame_bytes;
  if (format_.sample_bytes == 1) convert_u8_to_s16(dest, frames * channels);
  return frames;
}

void PadEngine::fill(int source_frames, const BlockSettings& s) {
  const int channels = format_.channels;
  const int64_t start_frames = length_ * s.start / 1000;
  const int64_t F = source_frames;
  int16_t* buffer = work_.data();
  int64_t q = 0;
  // Every round either fills frames or turns a pass around, and a forward pass is never empty, so
  // this bound is never reached by a sane state; it only keeps a broken one from hanging the thread.
  for (int64_t round = 0; round < 4 * F + 16; ++round) {
    if (end_ < position_) position_ = end_;
    if (position_ < length_) {
      const int64_t n = std::min(std::min(length_, end_) - position_, F - q);
      if (n > 0) {
        int16_t* dest = buffer + q * channels;
        size_t got;
        if (direction_ == 0) {
          got = read_frames(position_, n, dest);
        } else {
          got = read_frames(length_ - position_ - n, n, dest);
          for (size_t a = 0, b = got ? got - 1 : 0; a < b; ++a, --b)
            for (int c = 0; c < channels; ++c) std::swap(dest[a * channels + c], dest[b * channels + c]);
        }
        position_ += static_cast<int64_t>(got);
        q += static_cast<int64_t>(got);
      }
    }
    if (q < F) {
      const int64_t l = s.multiple ? std::max<int64_t>(0, std::min(end_ - position_, F - q)) : F - q;
      std::fill(buffer + q * channels, buffer + (q + l) * channels, int16_t{0});
      if (!s.multiple) {
        paused_.store(1);
        pad_gain_ = falloff_gain_ * s.volume / 100;
        return;
      }
      q += l;
      position_ += l;
    }
    if (s.multiple && position_ >= end_) {
      const int64_t delay_frames = static_cast<int64_t>(delay_milliseconds(s.delay) * format_.sample_rate * 0.001);
      if (s.pingpong && direction_ == 1) {
        direction_ = 0;
        position_ = start_frames;
        falloff_gain_ = falloff_gain_ * s.falloff / 100;
        end_ = start_frames + delay_frames;
      } else if (s.pingpong) {
        direction_ = 1;
        position_ = mirror(end_ - 1);
        end_ = length_ - start_frames;
      } else {
        position_ = start_frames;
        falloff_gain_ = falloff_gain_ * s.falloff / 100;
      }
    }
    if (q >= F) {
      pad_gain_ = falloff_gain_ * s.volume / 100;
      return;
    }
  }
  std::fill(buffer + q * channels, buffer + F * channels, int16_t{0});
  pad_gain_ = 0;
}

const int16_t* PadEngine::pad_frames(int frames, int stream_rate) {
  const int sc = format_.channels;
  const bool up = format_.sample_rate == 22050 && stream_rate == 44100;
  const bool down = format_.sample_rate == 44100 && stream_rate == 22050;
  const int16_t* src = work_.data();
  if (!up && !down && sc == 2) return src;  // already one stereo frame per output frame
  int16_t* lr = pad_lr_.data();
  if (!up) {
    const int step = (down ? 2 : 1) * sc;
    for (int i = 0; i < frames; ++i) {
      const int16_t* f = src + static_cast<size_t>(i) * step;
      lr[2 * i] = f[0];
      lr[2 * i + 1] = f[sc - 1];  // a mono sound gives R = L
    }
    return lr;
  }
  // 2x rate: the first frame of each pair is halfway from the previous source frame to the next.
  int taken = 0;
  for (int i = 0; i < frames; ++i) {
    if (((i + pair_phase_) & 1) == 0) {
      const int16_t* f = src + static_cast<size_t>(taken++) * sc;
      const int a = f[0];
      const int b = f[sc - 1];
      lr[2 * i] = static_cast<int16_t>((previous_left_ + a) / 2);
      lr[2 * i + 1] = static_cast<int16_t>((previous_right_ + b) / 2);
      previous_left_ = a;
      previous_right_ = b;
    } else {
      lr[2 * i] = static_cast<int16_t>(previous_left_);
      lr[2 * i + 1] = static_cast<int16_t>(previous_right_);
    }
  }
  pair_phase_ = (pair_phase_ + frames) & 1;
  return lr;
}

void PadEngine::mix(int16_t* samples, int frames, int channels, int stream_rate, const BlockSettings& s) {
  const int M = s.mix_gain;
  const int g = pad_gain_;
  const int count = frames * channels;
  if (!pad_filled_) {
    for (int i = 0; i < count; ++i) samples[i] = clamp16(samples[i] * M / kUnity);
    return;
  }
  const int16_t* lr = pad_frames(frames, stream_rate);
  if (channels == 2) {
    mix_stereo(samples, lr, count, M, g);
  } else {
    for (int i = 0; i < frames; ++i)
      samples[i] = clamp16((lr[2 * i] + lr[2 * i + 1]) * g / 32768 + samples[i] * M / kUnity);
  }
}

void PadEngine::process(int16_t* samples, int frames, int channels, int rate) {
  if (!samples || frames <= 0 || (channels != 1 && channels != 2) || block_frames_ <= 0) return;

  BlockSettings s;
  static_cast<PadSettings&>(s) = settings();
  s.mix_gain = s.mix_volume * kUnity / 100;

  recorder_step(samples, frames, channels, rate, s);
  if (!trigger_step(samples, frames, channels, rate, s)) return;

  if (s.reverse != direction_ && !(s.multiple && s.pingpong)) {
    direction_ = s.reverse;
    if (!paused()) position_ = mirror(position_);
  }

  // The buffers hold the block announced at start; a longer one is mixed piece by piece, which
  // sounds the same because the pad's state carries over from piece to piece as between blocks.
  for (int done = 0; done < frames; done += block_frames_) {
    const int n = std::min(block_frames_, frames - done);
    play_piece(samples + static_cast<size_t>(done) * channels, n, channels, rate, s);
  }
}

void PadEngine::play_piece(int16_t* samples, int frames, int channels, int rate, const BlockSettings& s) {
  pad_filled_ = false;
  if (!pad_.is_open() || paused()) {
    pad_gain_ = 0;
    mix(samples, frames, channels, rate, s);
    return;
  }

  int F = frames;
  if (format_.sample_rate == 22050 && rate == 44100) {
    // Output frames go in pairs per source frame. The pairing carries over between blocks, so a
    // block of odd length neither reads a frame it did not fill nor changes the pitch.
    F = (frames + (pair_phase_ == 0 ? 1 : 0)) / 2;
  } else if (format_.sample_rate == 44100 && rate == 22050) {
    F = frames * 2;
  }

  const int64_t start_frames = length_ * s.start / 1000;
  const int64_t delay_frames = static_cast<int64_t>(delay_milliseconds(s.delay) * format_.sample_rate * 0.001);
  if (!s.multiple) {
    end_ = length_;
  } else if (s.pingpong && direction_ == 1) {
    end_ = length_ - start_frames;
  } else {
    end_ = start_frames + delay_frames;
  }

  fill(F, s);
  pad_filled_ = true;
  mix(samples, frames, channels, rate, s);
}
