#include "audio_engine.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBlockFrames = 576;          // frames per processing call, as the player hands them out
constexpr int kBlockGrowth = 8;            // room for later-interface modules that hand back more frames
constexpr int kHistoryFrames = 1 << 16;    // about 1.5 s at 44.1 kHz: the device lead plus one analysis
constexpr int kDeviceBuffers = 48;         // of one block each: enough for the lead below
constexpr int kDeviceLeadMs = 300;         // how far the wave output is fed ahead of the clock
constexpr int64_t kMaxCatchUpMs = 2000;    // after a jump in time, process no more than this at once

WAVEFORMATEX pcm_format(int rate, int channels) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<WORD>(channels * 2);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

}  // namespace

AudioEngine::AudioEngine(PlayerClock& clock, std::vector<DspPlugin*> dsp)
    : clock_(clock), dsp_(std::move(dsp)), block_(kBlockFrames * 2 * kBlockGrowth), spectrum1_(kDspSpectrum1Bytes * 2),
      spectrum2_(kDspSpectrum2Bytes * 2), history_(kHistoryFrames) {
  wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

AudioEngine::~AudioEngine() {
  stop();
  if (wake_) CloseHandle(wake_);
}

bool AudioEngine::device_available() {
  if (waveOutGetNumDevs() == 0) return false;
  WAVEFORMATEX f = pcm_format(44100, 2);
  return waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}

bool AudioEngine::start(bool device, std::string& error) {
  use_device_ = device;
  if (!wake_) {
    error = "cannot create an event";
    return false;
  }
  quit_ = false;
  thread_ = CreateThread(nullptr, 0, thread_main, this, 0, nullptr);
  if (!thread_) {
    error = "cannot start the playback thread";
    return false;
  }
  return true;
}

void AudioEngine::stop() {
  if (!thread_) return;
  quit_ = true;
  SetEvent(wake_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

void AudioEngine::publish(const TransportSnapshot& transport, std::shared_ptr<const PcmClip> clip) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    transport_ = transport;
    clip_ = std::move(clip);
  }
  SetEvent(wake_);
}

DWORD WINAPI AudioEngine::thread_main(void* self) {
  static_cast<AudioEngine*>(self)->run();
  return 0;
}

void AudioEngine::run() {
  while (!quit_) {
    TransportSnapshot t;
    std::shared_ptr<const PcmClip> clip;
    {
      std::lock_guard<std::mutex> hold(lock_);
      t = transport_;
      clip = clip_;
    }
    follow(t, clip);
    WaitForSingleObject(wake_, 5);
  }
  close_device();
}

void AudioEngine::follow(const TransportSnapshot& t, const std::shared_ptr<const PcmClip>& clip) {
  const int64_t now = clock_.now_ms();
  if (t.song_serial != song_serial_) {
    song_serial_ = t.song_serial;
    seek_serial_ = t.seek_serial - 1;  // a new stream also starts at its position
    playing_ = clip;
    if (playing_) {
      for (DspPlugin* p : dsp_) p->start(playing_->sample_rate, playing_->channels, kBlockFrames);
      std::lock_guard<std::mutex> hold(lock_);
      rate_ = playing_->sample_rate;
      channels_ = playing_->channels;
    }
    if (use_device_ && playing_ && (playing_->sample_rate != wave_rate_ || playing_->channels != wave_channels_)) {
      close_device();
      open_device(playing_->sample_rate, playing_->channels);
    }
  }
  if (t.seek_serial != seek_serial_) {
    seek_serial_ = t.seek_serial;
    const int rate = playing_ ? playing_->sample_rate : 44100;
    // Start one analysis window early, so the visualization has the frames before the new
    // position at once; those frames are processed but not played.
    audible_from_ = transport_position_ms(t, now) * rate / 1000;
    cursor_ = std::max<int64_t>(0, audible_from_ - kVisFftSize);
    history_.reset(cursor_);
    if (wave_) waveOutReset(wave_);
    device_state_ = PlayState::stopped;
  }
  if (wave_ && t.state != device_state_) {
    if (t.state == PlayState::paused) waveOutPause(wave_);
    if (t.state == PlayState::playing && device_state_ == PlayState::paused) waveOutRestart(wave_);
    if (t.state == PlayState::stopped) waveOutReset(wave_);
    device_state_ = t.state;
  }
  if (t.state != PlayState::playing || !playing_) return;
  const PcmClip& song = *playing_;
  const int64_t frames = static_cast<int64_t>(song.frames());
  const int64_t now_frame = transport_position_ms(t, now) * song.sample_rate / 1000;
  const int64_t lead = wave_ ? int64_t{kDeviceLeadMs} * song.sample_rate / 1000 : kBlockFrames;
  const int64_t target = std::min(frames, now_frame + lead);
  const int64_t max_catch_up = kMaxCatchUpMs * song.sample_rate / 1000;
  if (target - cursor_ > max_catch_up) {
    // Time jumped ahead (a manual clock, a stall): continue near the clock instead of
    // processing everything in between.
    cursor_ = std::max<int64_t>(0, now_frame - kVisFftSize);
    history_.reset(cursor_);
  }
  while (cursor_ < target && !quit_) {
    if (wave_) {
      const bool free = std::any_of(buffers_.begin(), buffers_.end(),
                                    [](const WaveBuffer& b) { return !(b.header.dwFlags & WHDR_INQUEUE); });
      if (!free) break;
    }
    process_block(song, static_cast<int>(std::min<int64_t>(kBlockFrames, frames - cursor_)));
  }
}

void AudioEngine::process_block(const PcmClip& song, int frames) {
  const int ch = song.channels;
  std::memcpy(block_.data(), song.samples.data() + cursor_ * ch, sizeof(int16_t) * frames * ch);
  // A later-interface module may hand back another frame count; what comes out is played, and
  // the song's position moves by what went in.
  int out = frames;
  for (DspPlugin* p : dsp_) {
    out = p->process(block_.data(), out, ch, song.sample_rate, static_cast<int>(block_.size() / ch));
    p->spectrum(spectrum1_.data(), spectrum2_.data(), ch);
  }
  history_.write(block_.data(), out, ch);
  if (wave_ && cursor_ + frames > audible_from_) {
    const int skip = static_cast<int>(std::min<int64_t>(out, std::max<int64_t>(0, audible_from_ - cursor_)));
    queue_to_device(block_.data() + skip * ch, out - skip, ch);
  }
  cursor_ += frames;
}

bool AudioEngine::open_device(int sample_rate, int channels) {
  WAVEFORMATEX f = pcm_format(sample_rate, channels);
  if (waveOutOpen(&wave_, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    wave_ = nullptr;
    return false;
  }
  wave_rate_ = sample_rate;
  wave_channels_ = channels;
  buffers_.resize(kDeviceBuffers);
  for (WaveBuffer& b : buffers_) {
    b.samples.assign(kBlockFrames * 2 * kBlockGrowth, 0);
    b.header = WAVEHDR{};
    b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
    b.header.dwBufferLength = static_cast<DWORD>(b.samples.size() * sizeof(int16_t));
    waveOutPrepareHeader(wave_, &b.header, sizeof b.header);
  }
  device_state_ = PlayState::stopped;
  return true;
}

void AudioEngine::close_device() {
  if (!wave_) return;
  waveOutReset(wave_);
  for (WaveBuffer& b : buffers_) waveOutUnprepareHeader(wave_, &b.header, sizeof b.header);
  waveOutClose(wave_);
  wave_ = nullptr;
  wave_rate_ = wave_channels_ = 0;
  buffers_.clear();
}

void AudioEngine::queue_to_device(const int16_t* samples, int frames, int channels) {
  for (WaveBuffer& b : buffers_) {
    if (b.header.dwFlags & WHDR_INQUEUE) continue;
    const float gain = std::clamp(gain_.load(), 0.0f, 1.0f);
    const int count = std::min(frames * channels, static_cast<int>(b.samples.size()));
    for (int i = 0; i < count; ++i) b.samples[i] = static_cast<int16_t>(samples[i] * gain);
    b.header.dwBufferLength = static_cast<DWORD>(count * sizeof(int16_t));
    b.header.dwFlags &= ~WHDR_DONE;
    waveOutWrite(wave_, &b.header, sizeof b.header);
    device_state_ = PlayState::playing;
    return;
  }
}

bool AudioEngine::playing_now(float* left, float* right, int& sample_rate, int& channels) {
  TransportSnapshot t;
  {
    std::lock_guard<std::mutex> hold(lock_);
    t = transport_;
    sample_rate = rate_;
    channels = channels_;
  }
  if (t.state == PlayState::stopped || sample_rate <= 0) {
    std::fill(left, left + kVisFftSize, 0.0f);
    std::fill(right, right + kVisFftSize, 0.0f);
    return false;
  }
  // When processing lags behind the clock (a slow machine, heavy plug-ins), the newest processed
  // frames are the nearest thing to what plays now.
  const int64_t end = std::min(transport_position_ms(t, clock_.now_ms()) * sample_rate / 1000, history_.end_frame());
  history_.read(end, kVisFftSize, left, right);
  return true;
}
