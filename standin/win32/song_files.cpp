#include "song_files.h"

#include <cstdio>

#include "common/wav_file.h"

bool inspect_song_file(const std::string& path, SongFile& song, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open file";
    return false;
  }
  WavFormat format{};
  uint32_t data_size = 0;
  const uint32_t offset = read_wav_header(f, false, format, data_size);
  if (offset != 0) {
    song.path = path;
    song.sample_rate = static_cast<int>(format.sample_rate);
    song.channels = format.channels;
    song.data_offset = offset;
    song.frames = wav_bytes_in_file(f, offset, data_size) / (2u * format.channels);
  }
  std::fclose(f);
  if (offset == 0) error = "not a playable WAV file (16-bit PCM, mono or stereo, 22050 or 44100 Hz)";
  return offset != 0;
}

bool WavSongSource::open_song(const std::string& path, int64_t& length_ms, std::string& error) {
  auto song = std::make_shared<SongFile>();
  if (!inspect_song_file(path, *song, error)) return false;
  length_ms = song->frames * 1000 / song->sample_rate;
  std::lock_guard<std::mutex> hold(lock_);
  current_ = std::move(song);
  return true;
}

int64_t WavSongSource::probe_length_ms(const std::string& path) {
  SongFile song;
  std::string error;
  return inspect_song_file(path, song, error) ? song.frames * 1000 / song.sample_rate : -1;
}

std::shared_ptr<const SongFile> WavSongSource::current() const {
  std::lock_guard<std::mutex> hold(lock_);
  return current_;
}
