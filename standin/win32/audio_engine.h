#pragma once
// The playing stand-in's audio path: a playback thread that follows the transport, sends each
// block of the playing song through the DSP modules and into the system's wave output (when
// there is a device), and keeps the processed audio for the visualization.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dsp_host.h"
#include "standin/pcm_wav.h"
#include "standin/player_model.h"
#include "standin/vis_analyzer.h"

class AudioEngine {
 public:
  // `dsp` modules are initialised already; the engine starts them before each song and runs
  // their processing on its thread.
  AudioEngine(PlayerClock& clock, std::vector<DspPlugin*> dsp);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Whether the system has a wave output device that opens for 44.1 kHz stereo.
  static bool device_available();
  // Starts the playback thread; with `device` the audio also goes to the wave output.
  bool start(bool device, std::string& error);
  // Ends the playback thread (the DSP modules are then idle).
  void stop();

  // The transport and the clip of its song, after every change (window thread).
  void publish(const TransportSnapshot& transport, std::shared_ptr<const PcmClip> clip);
  // Output gain 0..1 (volume and fade); the visualization sees the music before it.
  void set_gain(float gain) { gain_.store(gain); }

  // The kVisFftSize processed frames that play now, for the visualization thread. Returns false
  // (and silence) when nothing plays. Also gives the format of the playing song.
  bool playing_now(float* left, float* right, int& sample_rate, int& channels);

 private:
  static DWORD WINAPI thread_main(void* self);
  void run();
  void follow(const TransportSnapshot& t, const std::shared_ptr<const PcmClip>& clip);
  void process_block(const PcmClip& clip, int frames);
  bool open_device(int sample_rate, int channels);
  void close_device();
  void queue_to_device(const int16_t* samples, int frames, int channels);

  PlayerClock& clock_;
  std::vector<DspPlugin*> dsp_;
  HANDLE thread_ = nullptr;
  HANDLE wake_ = nullptr;
  std::atomic<bool> quit_{false};
  std::atomic<float> gain_{1.0f};

  std::mutex lock_;  // guards transport_ and clip_
  TransportSnapshot transport_;
  std::shared_ptr<const PcmClip> clip_;

  // Playback thread state.
  uint64_t song_serial_ = 0, seek_serial_ = 0;
  std::shared_ptr<const PcmClip> playing_;
  int64_t cursor_ = 0;  // next frame of the song to process
  std::vector<int16_t> block_;
  std::vector<unsigned char> spectrum1_, spectrum2_;
  AudioHistory history_;

  // What the visualization reads (under lock_).
  int rate_ = 44100, channels_ = 2;

  // Wave output.
  bool use_device_ = false;
  HWAVEOUT wave_ = nullptr;
  int wave_rate_ = 0, wave_channels_ = 0;
  struct WaveBuffer {
    WAVEHDR header{};
    std::vector<int16_t> samples;
  };
  std::vector<WaveBuffer> buffers_;
  PlayState device_state_ = PlayState::stopped;
};
