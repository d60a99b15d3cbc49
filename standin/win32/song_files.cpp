#include "song_files.h"

#include "common/wav_file.h"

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
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  WavFormat format{};
  uint32_t data_size = 0;
  int64_t length = -1;
  const uint32_t offset = read_wav_header(f, false, format, data_size);
  if (offset != 0 && format.block_align != 0 && format.sample_rate != 0) {
    const uint32_t bytes = wav_bytes_in_file(f, offset, data_size);
    length = static_cast<int64_t>(bytes / format.block_align) * 1000 / format.sample_rate;
  }
  std::fclose(f);
  return length;
}

std::shared_ptr<const PcmClip> WavSongSource::current() const {
  std::lock_guard<std::mutex> hold(lock_);
  return current_;
}
