#pragma once
// The playing stand-in's audio path: a playback thread that follows the transport, streams the
// playing song from its file, sends each block through the DSP modules and keeps the processed
// audio for the visualization.
//
// With the wave output, the device is fed from the song in sequence (every frame once, in
// order, as far ahead as the device lead) and time comes from the device: the engine drives a
// DeviceClock so that the transport's position is the frame the device has played, and a song
// ends when its last frame has been played. Without a device, the engine follows the player's
// clock (real time or a script's manual clock) and nothing is heard.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/suite_mutex.h"
#include "dsp_host.h"
#include "song_files.h"
#include "standin/player_model.h"
#include "standin/vis_analyzer.h"

// Wine's wave output counts a frame as played once it has gone to the sound server, which still
// holds a moment of sound (about 90 ms measured with PulseAudio): a song that ends, or a fade,
// plays on this long in silence before the device is reset, so its last frames are heard.
constexpr int kSoundServerHoldMs = 300;

// The player's time while sound goes through the wave output: moved by the playback thread as
// the device plays, read by any thread.
class DeviceClock final : public PlayerClock {
 public:
  int64_t now_ms() const override { return now_us_.load() / 1000; }
  void set_us(int64_t us) { now_us_.store(us); }
  int64_t now_us() const { return now_us_.load(); }

 private:
  std::atomic<int64_t> now_us_{0};
};

class AudioEngine {
 public:
  // `dsp` modules are initialised already; the engine starts them before each song and runs
  // their processing on its thread. With `device_clock`, sound goes to the wave output and the
  // engine moves that clock, which must be `clock`.
  AudioEngine(PlayerClock& clock, DeviceClock* device_clock, std::vector<DspPlugin*> dsp);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Whether the system has a wave output device that opens for 44.1 kHz stereo.
  static bool device_available();
  // Starts the playback thread.
  bool start(std::string& error);
  // Ends the playback thread, handling this thread's messages meanwhile; false when it did not
  // end within `limit_ms` (a DSP module that does not return): it is then left running, and the
  // engine and the modules must stay alive until the process ends.
  bool stop(DWORD limit_ms);

  // The transport and the song it plays, after every change (window thread).
  void publish(const TransportSnapshot& transport, std::shared_ptr<const SongFile> song);
  // Output gain 0..1 (volume and fade), applied as samples go to the device; the visualization
  // sees the music before it.
  void set_gain(float gain) { gain_.store(gain); }
  // The song position (ms) of the last frame handed to the device, -1 without a device: once
  // the transport's position reaches it, the device has played everything handed to it so far.
  int64_t queued_position_ms() const { return queued_ms_.load(); }

  // The kVisFftSize processed frames that play now, for the visualization thread. Returns false
  // (and silence) when nothing plays. Also gives the format of the playing song.
  bool playing_now(float* left, float* right, int& sample_rate, int& channels);

 private:
  static DWORD WINAPI thread_main(void* self);
  void run();
  void follow(const TransportSnapshot& t, const std::shared_ptr<const SongFile>& song);
  void start_song(const std::shared_ptr<const SongFile>& song, bool ran_out);
  void seek(const TransportSnapshot& t, bool ran_out);
  void drain_device();
  void feed_device(const TransportSnapshot& t);
  void follow_clock(const TransportSnapshot& t);
  void move_device_clock(const TransportSnapshot& t);
  void read_song(int64_t first, int frames);
  void process_block(int frames);
  bool open_device(int sample_rate, int channels);
  void close_device();
  void reset_device();
  void queue_to_device(const int16_t* samples, int frames, int channels);

  PlayerClock& clock_;
  DeviceClock* device_clock_;
  std::vector<DspPlugin*> dsp_;
  HANDLE thread_ = nullptr;
  HANDLE wake_ = nullptr;
  std::atomic<bool> quit_{false};
  std::atomic<float> gain_{1.0f};
  std::atomic<int64_t> queued_ms_{-1};

  suite::Mutex lock_;  // guards transport_ and song_
  TransportSnapshot transport_;
  std::shared_ptr<const SongFile> song_;

  // Playback thread state.
  uint64_t song_serial_ = 0, seek_serial_ = 0, request_serial_ = 0;
  std::shared_ptr<const SongFile> playing_;
  std::FILE* file_ = nullptr;
  int64_t file_frame_ = -1;   // the frame the file is positioned at (-1: unknown)
  int64_t cursor_ = 0;        // next frame of the song to process
  int64_t audible_from_ = 0;  // frames before this one were processed only for the visualization
  std::vector<int16_t> block_;
  std::vector<uint8_t> raw_;
  std::vector<unsigned char> spectrum1_, spectrum2_;
  AudioHistory history_;

  // What the visualization reads (under lock_).
  int rate_ = 44100, channels_ = 2;

  // Wave output.
  HWAVEOUT wave_ = nullptr;
  int wave_rate_ = 0, wave_channels_ = 0;
  struct WaveBuffer {
    WAVEHDR header{};
    std::vector<int16_t> samples;
  };
  std::vector<WaveBuffer> buffers_;
  size_t queue_limit_ = 0;  // buffers in the device at most: the device lead
  PlayState device_state_ = PlayState::stopped;
  uint32_t last_position_ = 0;  // the device's sample count when last read
  int64_t played_ = 0;          // frames played since the device was fed from audible_from_
  int64_t last_real_us_ = 0;    // real time of the last clock step (no device open)
};
