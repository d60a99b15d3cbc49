#pragma once
// The pad engine: one sampled sound streamed from its WAV file and mixed over the music, and the
// recorder that captures the music into the quick sample ("fxrecord.wav").
//
// Threads. The player's audio thread calls process(); the setup dialog runs on the thread that
// called the configuration entry and only posts requests and settings through the "dialog side"
// members below. Everything those members write is a std::atomic<int> (plain loads and stores,
// no locks), and every request is consumed by the next process() call:
//   * a trigger is one packed word (slot, from-beginning) taken with exchange(0), so a slot and
//     its flag can never be seen half-written;
//   * slot paths are std::strings behind `paths_mutex_`, each with room for kMaxPathBytes. The
//     dialog builds the new string (with that room) outside the lock and only swaps it in under
//     the lock; process() copies the path into a buffer it owns under the same lock before
//     opening it, and a quick-assign writes the new name into the string's existing room. Neither
//     side allocates or frees while holding the lock, the processing call never does, and the
//     audio thread never reads a string that is being replaced or freed.
// All file handles (pad file, record file) belong to process() and quit() alone.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "common/suite_mutex.h"
#include "common/wav_file.h"
#include "pad_settings.h"

enum class RecorderState : int { Empty = 0, Ready = 1, Recording = 2, Playing = 3 };

// A file used by the processing call: every operation is one bounded stdio call, so a block never
// does more than a seek and a read (or a write) per pass of the sound.
class StreamFile {
 public:
  StreamFile() = default;
  ~StreamFile() { close(); }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // Makes the read buffer (once; it is kept from file to file). Opening a file for reading does
  // not allocate it, so the processing call can open files after start() prepared it.
  void prepare_buffer();
  bool open_for_reading(const char* path);
  bool create(const char* path);
  void close();
  bool is_open() const { return file_ != nullptr; }
  // Reads up to `bytes` bytes from `offset`; returns how many arrived (0 when the seek fails).
  size_t read_at(uint64_t offset, void* dest, size_t bytes);
  size_t append(const void* src, size_t bytes);
  // The stream itself, for the header reader and writer; any use of it forgets the read position.
  std::FILE* stream() {
    position_ = kUnknownPosition;
    return file_;
  }

 private:
  static constexpr uint64_t kUnknownPosition = UINT64_MAX;
  static constexpr size_t kReadBufferBytes = 64 * 1024;
  std::FILE* file_ = nullptr;
  uint64_t position_ = kUnknownPosition;  // where the stream stands after our last read
  std::vector<char> buffer_;              // the stream's buffer, kept from file to file
};

class PadEngine {
 public:
  static constexpr size_t kMaxPathBytes = 1024;

  PadEngine();
  ~PadEngine();
  PadEngine(const PadEngine&) = delete;
  PadEngine& operator=(const PadEngine&) = delete;

  // ---- player side ----
  // `folder_prefix` is the plug-in's folder followed by its separator ("C:\Winamp\Plugins\");
  // the quick sample and quick-assigned slots live there.
  void init(const std::string& folder_prefix, const PadSettings& settings, const SlotPaths& paths);
  // Sizes the work buffers for blocks of `frames` frames (and the pad file's read buffer). The
  // processing call allocates nothing: a longer block is mixed in pieces of this size.
  void start(int frames);
  // One block of 16-bit interleaved samples, changed in place. `rate` is the stream's rate.
  void process(int16_t* samples, int frames, int channels, int rate);
  // Closes the pad file, finishes an open recording and frees the work buffer.
  void quit();
  bool initialised() const { return initialised_.load(); }

  // ---- dialog side (any thread) ----
  void set(PadParam param, int value);
  int get(PadParam param) const { return params_[static_cast<int>(param)].load(std::memory_order_relaxed); }
  PadSettings settings() const;
  // Posts a trigger of slot 1..31; from the beginning ignores the start point.
  void trigger_slot(int slot, bool from_beginning);
  // What a pad button or key does: with quick-assign on and a slot 1..30 the recording is bound to
  // that slot (the recorder shows Empty at once, the file moves at the next block). Returns true
  // when it was such a quick-assign, so the dialog clears its box.
  bool play_slot(int slot, bool from_beginning);
  void toggle_pause() { paused_.fetch_xor(1); }
  void set_recorder_state(RecorderState state) { recorder_state_.store(static_cast<int>(state)); }
  RecorderState recorder_state() const { return static_cast<RecorderState>(recorder_state_.load()); }
  void set_quick_assign(bool on) { quick_assign_.store(on ? 1 : 0); }
  bool quick_assign() const { return quick_assign_.load() != 0; }
  // Replaces a slot's path (1..30); a loaded slot is reopened at its next trigger.
  void set_slot_path(int slot, std::string path);
  std::string slot_path(int slot) const;
  SlotPaths slot_paths() const;
  const std::string& record_path() const { return record_path_; }
  // True while the recording file is open: from the block that starts a recording to the block
  // after it was stopped, which writes the header and closes it. Only a closed file is complete.
  bool recording_open() const { return recording_open_.load(); }

  // ---- state, for the dialog and tests ----
  bool paused() const { return paused_.load() != 0; }
  int loaded_slot() const { return loaded_slot_; }      // 0-based, -1 = none
  int64_t position() const { return position_; }
  int direction() const { return direction_; }
  bool pad_open() const { return pad_.is_open(); }
  uint32_t recorded_bytes() const { return record_bytes_; }

 private:
  struct BlockSettings;

  void init_params(const PadSettings& settings);

  void recorder_step(const int16_t* samples, int frames, int channels, int rate, const BlockSettings& s);
  // Returns false when the block was replaced by the error tone.
  bool trigger_step(int16_t* samples, int frames, int channels, int rate, const BlockSettings& s);
  void quick_assign_to(int slot_index);
  bool open_slot(int slot_index, bool allow_8bit);
  int64_t mirror(int64_t position) const;
  void fill(int source_frames, const BlockSettings& s);
  // The pad over `frames` frames (at most the prepared block), from the current position.
  void play_piece(int16_t* samples, int frames, int channels, int rate, const BlockSettings& s);
  size_t read_frames(int64_t first_stored_frame, int64_t count, int16_t* dest);
  const int16_t* pad_frames(int frames, int stream_rate);
  void mix(int16_t* samples, int frames, int channels, int stream_rate, const BlockSettings& s);
  void close_pad();
  void finish_recording();

  std::atomic<bool> initialised_{false};
  std::array<std::atomic<int>, static_cast<int>(PadParam::count)> params_;

  // Requests from the dialog.
  std::atomic<int> trigger_request_{0};  // 0 = none, else slot | from_beginning << 8
  std::atomic<int> paused_{1};
  std::atomic<int> recorder_state_{0};
  std::atomic<int> quick_assign_{0};
  std::atomic<uint32_t> changed_slots_{0};  // bit i: slot index i got a new path
  std::atomic<bool> recording_open_{false};  // for the dialog: record_ is open

  mutable suite::Mutex paths_mutex_;
  std::array<std::string, kQuickSlot> slot_paths_;  // index 0 = slot 1; index 30 = the quick sample
  std::string folder_prefix_;
  std::string record_path_;
  std::array<char, kMaxPathBytes> open_path_{};  // the path being opened, copied under the lock

  // PadVoice: owned by the processing call.
  StreamFile pad_;
  int loaded_slot_ = -1;
  uint32_t data_offset_ = 0;
  WavFormat format_{};
  int64_t length_ = 0;
  int64_t end_ = 0;
  int64_t position_ = 0;
  int direction_ = 0;
  int falloff_gain_ = 16384;  // G
  int pad_gain_ = 0;          // g
  int previous_left_ = 0;
  int previous_right_ = 0;
  bool pad_filled_ = false;   // the work buffer holds this block's pad frames
  int pair_phase_ = 0;        // 1 = the next output frame is the second of a pair (2x rate)
  int block_frames_ = 0;         // the block size the buffers were made for at start
  std::vector<int16_t> work_;    // source frames as read from the file
  std::vector<int16_t> pad_lr_;  // one stereo pad frame per output frame

  // Recorder: owned by the processing call.
  int previous_state_ = 0;
  StreamFile record_;
  uint32_t record_bytes_ = 0;
  int record_channels_ = 2;
  int record_rate_ = 44100;
};
