#include "song_files.h"

bool WavSongSource::open_song(const std::string& path, int64_t& length_ms, std::string& error) {
  auto clip = std::make_shared<PcmClip>();
  if (!read_pcm_wav_file(path, *clip, error)) return false;
  if (clip->sample_rate <= 0 || clip->channels <= 0) {
    error = "unsupported format";
    return false;
  }
  length_ms = static_cast<int64_t>(clip->frames()) * 1000 / clip->sample_rate;
  std::lock_guard<std::mutex> hold(lock_);
  current_ = std::move(clip);
  return true;
}

int64_t WavSongSource::probe_length_ms(const std::string& path) {
  // The header only, by the same rules as the song's load: a file that will not play has no length.
  PcmClip format;
  size_t frames = 0;
  std::string error;
  if (!probe_pcm_wav_file(path, format, frames, error)) return -1;
  return static_cast<int64_t>(frames) * 1000 / format.sample_rate;
}

std::shared_ptr<const PcmClip> WavSongSource::current() const {
  std::lock_guard<std::mutex> hold(lock_);
  return current_;
}
