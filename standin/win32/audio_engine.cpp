#include "audio_engine.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "win32common/message_pump.h"

namespace {

constexpr int kBlockFrames = 576;        // frames per processing call, as the player hands them out
constexpr int kBlockGrowth = 8;          // room for later-interface modules that hand back more frames
constexpr int kHistoryFrames = 1 << 16;  // about 1.5 s at 44.1 kHz: the device lead plus one analysis
// How far ahead of what it plays the device is fed. It carries the device over the playback
// thread's wake-ups and the DSP work; volume changes and fades are heard this much later.
constexpr int kDeviceLeadMs = 250;
// Before a device that has played a song to its end is reset or closed, silence after it carries
// the song's last frames out of the sound server.
constexpr int kDrainMs = kSoundServerHoldMs;
constexpr DWORD kDrainLimitMs = 3000;
constexpr DWORD kPollMs = 5;             // the device clock's step while nothing wakes the thread
constexpr int64_t kMaxCatchUpMs = 2000;  // without a device: after a jump in time, process no more than this at once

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

int64_t frames_to_us(int64_t frames, int rate) { return rate > 0 ? frames * 1000000 / rate : 0; }

int64_t real_us() {
  LARGE_INTEGER f, now;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&now);
  return now.QuadPart / f.QuadPart * 1000000 + now.QuadPart % f.QuadPart * 1000000 / f.QuadPart;
}

}  // namespace

AudioEngine::AudioEngine(PlayerClock& clock, DeviceClock* device_clock, std::vector<DspPlugin*> dsp)
    : clock_(clock), device_clock_(device_clock), dsp_(std::move(dsp)), block_(kBlockFrames * 2 * kBlockGrowth),
      raw_(kBlockFrames * 4), spectrum1_(kDspSpectrum1Bytes * 2), spectrum2_(kDspSpectrum2Bytes * 2),
      history_(kHistoryFrames) {
  wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

AudioEngine::~AudioEngine() {
  if (!stop(INFINITE)) return;  // (callers give up on a stuck thread before: they keep the engine)
  if (wake_) CloseHandle(wake_);
}

bool AudioEngine::device_available() {
  if (waveOutGetNumDevs() == 0) return false;
  WAVEFORMATEX f = pcm_format(44100, 2);
  return waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}

bool AudioEngine::start(std::string& error) {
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

bool AudioEngine::stop(DWORD limit_ms) {
  if (!thread_) return true;
  quit_ = true;
  SetEvent(wake_);
  // A DSP module's processing may wait for this (window) thread: keep its messages flowing.
  const DWORD start = GetTickCount();
  bool quit_seen = false;
  int quit_code = 0;
  for (;;) {
    const DWORD spent = GetTickCount() - start;
    const DWORD left = limit_ms == INFINITE ? INFINITE : (spent >= limit_ms ? 0 : limit_ms - spent);
    const DWORD woke = MsgWaitForMultipleObjects(1, &thread_, FALSE, left, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    if (woke == WAIT_TIMEOUT) {
      if (quit_seen) PostQuitMessage(quit_code);
      return false;
    }
    if (!quit_seen && !dispatch_waiting_messages(&quit_code)) quit_seen = true;
  }
  if (quit_seen) PostQuitMessage(quit_code);
  CloseHandle(thread_);
  thread_ = nullptr;
  return true;
}

void AudioEngine::publish(const TransportSnapshot& transport, std::shared_ptr<const SongFile> song) {
  {
    std::lock_guard<suite::Mutex> hold(lock_);
    transport_ = transport;
    song_ = std::move(song);
  }
  SetEvent(wake_);
}

DWORD WINAPI AudioEngine::thread_main(void* self) {
  static_cast<AudioEngine*>(self)->run();
  return 0;
}

void AudioEngine::run() {
  last_real_us_ = real_us();
  while (!quit_) {
    TransportSnapshot t;
    std::shared_ptr<const SongFile> song;
    {
      std::lock_guard<suite::Mutex> hold(lock_);
      t = transport_;
      song = song_;
    }
    follow(t, song);
    WaitForSingleObject(wake_, kPollMs);
  }
  close_device();
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void AudioEngine::follow(const TransportSnapshot& t, const std::shared_ptr<const SongFile>& song) {
  // The song was fed to its end and no request came since: it ended by itself, and what the
  // device holds of it plays out (a new song of the same format follows it without a reset).
  const bool ran_out = playing_ && cursor_ >= playing_->frames && t.request_serial == request_serial_;
  request_serial_ = t.request_serial;
  if (t.song_serial != song_serial_) {
    song_serial_ = t.song_serial;
    seek_serial_ = t.seek_serial - 1;  // a new stream also starts at its position
    start_song(song, ran_out);
  }
  if (t.seek_serial != seek_serial_) {
    seek_serial_ = t.seek_serial;
    seek(t, ran_out);
  }
  if (!device_clock_) {
    follow_clock(t);
    return;
  }
  if (wave_ && t.state != device_state_) {
    if (t.state == PlayState::paused) waveOutPause(wave_);
    if (t.state == PlayState::playing && device_state_ == PlayState::paused) waveOutRestart(wave_);
    if (t.state == PlayState::stopped) reset_device();
    device_state_ = t.state;
  }
  move_device_clock(t);
  if (wave_) feed_device(t);
  else follow_clock(t);  // the device did not open for this format: silent, in real time
}

void AudioEngine::start_song(const std::shared_ptr<const SongFile>& song, bool ran_out) {
  playing_ = song;
  if (file_) std::fclose(file_);
  file_ = nullptr;
  file_frame_ = -1;
  if (!playing_) return;
  // A file that cannot be read (any more) plays as silence of its length, so time still runs.
  file_ = std::fopen(playing_->path.c_str(), "rb");
  for (DspPlugin* p : dsp_) p->start(playing_->sample_rate, playing_->channels, kBlockFrames);
  {
    std::lock_guard<suite::Mutex> hold(lock_);
    rate_ = playing_->sample_rate;
    channels_ = playing_->channels;
  }
  if (device_clock_ && (playing_->sample_rate != wave_rate_ || playing_->channels != wave_channels_)) {
    if (ran_out) drain_device();
    close_device();
    open_device(playing_->sample_rate, playing_->channels);
  }
}

void AudioEngine::seek(const TransportSnapshot& t, bool ran_out) {
  const int rate = playing_ ? playing_->sample_rate : 44100;
  // With a device, the feed starts at the position the transport gives and the device clock
  // counts from there; without, at the position the clock gives now.
  const int64_t position = device_clock_ ? std::clamp<int64_t>(t.base_position_ms, 0, std::max<int64_t>(t.length_ms, 0))
                                         : transport_position_ms(t, clock_.now_ms());
  audible_from_ = position * rate / 1000;
  // Start one analysis window early, so the visualization has the frames before the new
  // position at once; those frames are processed but not played.
  cursor_ = std::max<int64_t>(0, audible_from_ - kVisFftSize);
  history_.reset(cursor_);
  if (wave_ && ran_out && t.state == PlayState::playing) {
    played_ = 0;  // the next song: the device goes on, counting from its first frame
  } else if (wave_) {
    if (ran_out && t.state == PlayState::stopped) drain_device();
    reset_device();
  }
  queued_ms_ = device_clock_ ? position : -1;
}

void AudioEngine::feed_device(const TransportSnapshot& t) {
  if (t.state != PlayState::playing || !playing_) return;
  const int64_t frames = playing_->frames;
  while (cursor_ < frames && !quit_) {
    if (cursor_ + kBlockFrames > audible_from_) {
      const size_t in_queue = static_cast<size_t>(std::count_if(
          buffers_.begin(), buffers_.end(), [](const WaveBuffer& b) { return (b.header.dwFlags & WHDR_INQUEUE) != 0; }));
      if (in_queue >= queue_limit_) break;
    }
    process_block(static_cast<int>(std::min<int64_t>(kBlockFrames, frames - cursor_)));
  }
}

// Without a device: process up to the clock's position (a little ahead), for the visualization.
void AudioEngine::follow_clock(const TransportSnapshot& t) {
  if (t.state != PlayState::playing || !playing_) return;
  const int rate = playing_->sample_rate;
  const int64_t frames = playing_->frames;
  const int64_t now_frame = transport_position_ms(t, clock_.now_ms()) * rate / 1000;
  const int64_t target = std::min(frames, now_frame + kBlockFrames);
  if (target - cursor_ > kMaxCatchUpMs * rate / 1000) {
    // Time jumped ahead (a manual clock, a stall): continue near the clock instead of
    // processing everything in between.
    cursor_ = std::max<int64_t>(0, now_frame - kVisFftSize);
    history_.reset(cursor_);
  }
  while (cursor_ < target && !quit_) process_block(static_cast<int>(std::min<int64_t>(kBlockFrames, frames - cursor_)));
}

// The transport's position is base + (clock - base clock); with the device playing the song,
// the clock is set so that this position is the frame the device has played. Otherwise (paused,
// stopped, no device open) the clock moves by what the device plays, or by real time when no
// device opened, so it never runs backwards for long and never stalls a playing song.
void AudioEngine::move_device_clock(const TransportSnapshot& t) {
  const int64_t real = real_us();
  const int64_t real_step = real - last_real_us_;
  last_real_us_ = real;
  if (!wave_) {
    if (t.state == PlayState::playing) device_clock_->set_us(device_clock_->now_us() + real_step);
    return;
  }
  MMTIME mt{};
  mt.wType = TIME_SAMPLES;
  waveOutGetPosition(wave_, &mt, sizeof mt);
  const uint32_t position = mt.wType == TIME_BYTES ? mt.u.cb / (2u * wave_channels_) : mt.u.sample;
  const uint32_t step = position - last_position_;
  last_position_ = position;
  played_ += step;
  if (t.state == PlayState::playing && playing_) {
    device_clock_->set_us(t.base_clock_ms * 1000 + frames_to_us(audible_from_ + played_, wave_rate_) -
                          t.base_position_ms * 1000);
  } else {
    device_clock_->set_us(device_clock_->now_us() + frames_to_us(step, wave_rate_));
  }
}

void AudioEngine::read_song(int64_t first, int frames) {
  const int ch = playing_->channels;
  const size_t want = static_cast<size_t>(frames) * ch * 2;
  size_t got = 0;
  if (file_) {
    if (file_frame_ != first) {
      const int64_t at = int64_t{playing_->data_offset} + first * ch * 2;
      file_frame_ = _fseeki64(file_, at, SEEK_SET) == 0 ? first : -1;
    }
    if (file_frame_ == first) {
      if (raw_.size() < want) raw_.resize(want);
      got = std::fread(raw_.data(), 1, want, file_);
      file_frame_ = got == want ? first + frames : -1;
    }
  }
  for (size_t i = 0; i < want / 2; ++i) block_[i] = 2 * i + 1 < got ? static_cast<int16_t>(read_u16le(&raw_[2 * i])) : 0;
}

void AudioEngine::process_block(int frames) {
  const int ch = playing_->channels;
  read_song(cursor_, frames);
  // A later-interface module may hand back another frame count; what comes out is played, and
  // the song's position moves by what went in.
  int out = frames;
  for (DspPlugin* p : dsp_) {
    out = p->process(block_.data(), out, ch, playing_->sample_rate, static_cast<int>(block_.size() / ch));
    p->spectrum(spectrum1_.data(), spectrum2_.data(), ch);
  }
  history_.write(block_.data(), out, ch);
  if (wave_ && cursor_ + frames > audible_from_) {
    const int skip = static_cast<int>(std::min<int64_t>(out, std::max<int64_t>(0, audible_from_ - cursor_)));
    queue_to_device(block_.data() + skip * ch, out - skip, ch);
    queued_ms_ = (cursor_ + frames) * 1000 / playing_->sample_rate;
  }
  cursor_ += frames;
}

bool AudioEngine::open_device(int sample_rate, int channels) {
  WAVEFORMATEX f = pcm_format(sample_rate, channels);
  // The device sets the event as it finishes buffers: the feed follows it without delay.
  if (waveOutOpen(&wave_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(wake_), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR) {
    wave_ = nullptr;
    return false;
  }
  wave_rate_ = sample_rate;
  wave_channels_ = channels;
  queue_limit_ = static_cast<size_t>(std::max(2, (kDeviceLeadMs * sample_rate / 1000 + kBlockFrames - 1) / kBlockFrames));
  buffers_.resize(queue_limit_);
  for (WaveBuffer& b : buffers_) {
    b.samples.assign(kBlockFrames * 2 * kBlockGrowth, 0);
    b.header = WAVEHDR{};
    b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
    b.header.dwBufferLength = static_cast<DWORD>(b.samples.size() * sizeof(int16_t));
    waveOutPrepareHeader(wave_, &b.header, sizeof b.header);
  }
  device_state_ = PlayState::stopped;
  last_position_ = 0;
  played_ = 0;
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

// Queues kDrainMs of silence and waits (bounded) until the device has taken all it holds.
void AudioEngine::drain_device() {
  const DWORD start = GetTickCount();
  std::vector<int16_t> silence(static_cast<size_t>(kBlockFrames) * wave_channels_, 0);
  int left = kDrainMs * wave_rate_ / 1000;
  while (GetTickCount() - start < kDrainLimitMs && !quit_) {
    const bool free = std::any_of(buffers_.begin(), buffers_.end(),
                                  [](const WaveBuffer& b) { return !(b.header.dwFlags & WHDR_INQUEUE); });
    const bool busy = std::any_of(buffers_.begin(), buffers_.end(),
                                  [](const WaveBuffer& b) { return (b.header.dwFlags & WHDR_INQUEUE) != 0; });
    if (left > 0 && free) {
      const int frames = std::min(left, kBlockFrames);
      queue_to_device(silence.data(), frames, wave_channels_);
      left -= frames;
      continue;
    }
    if (left <= 0 && !busy) break;
    WaitForSingleObject(wake_, kPollMs);
  }
}

// Drops what the device holds; it counts again from the feed's new start.
void AudioEngine::reset_device() {
  waveOutReset(wave_);
  waveOutRestart(wave_);  // a device paused before stays paused through a reset
  MMTIME mt{};
  mt.wType = TIME_SAMPLES;
  waveOutGetPosition(wave_, &mt, sizeof mt);
  last_position_ = mt.wType == TIME_BYTES ? mt.u.cb / (2u * wave_channels_) : mt.u.sample;
  played_ = 0;
  device_state_ = PlayState::stopped;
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
    std::lock_guard<suite::Mutex> hold(lock_);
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
