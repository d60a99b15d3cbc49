/*
 * Turns WAV headers into song records and publishes the opened one through a locked shared
 * pointer, so a reader's copy outlives its replacement.
 */
#include "song_files.h"

#include "common/pcm_wav.h"

bool inspect_song_file(const std::string& path, SongFile& song, std::string& error) {
  // The header only, by the stand-in's own reading rules: the samples are streamed as they play.
  PcmClip format;
  size_t frames = 0;
  uint32_t offset = 0;
  if (!probe_pcm_wav_file(path, format, frames, offset, error)) return false;
  song.path = path;
  song.sample_rate = format.sample_rate;
  song.channels = format.channels;
  song.data_offset = offset;
  song.frames = static_cast<int64_t>(frames);
  return true;
}

bool WavSongSource::open_song(const std::string& path, int64_t& length_ms, std::string& error) {
  auto song = std::make_shared<SongFile>();
  if (!inspect_song_file(path, *song, error)) return false;
  // Multiplying first keeps the milliseconds: 66150 frames at 44100 Hz give 1500.
  length_ms = song->frames * 1000 / song->sample_rate;
  // Locked only after the file is read, so current() does not wait for the disk; a failed open
  // leaves the previous song.
  std::lock_guard<suite::Mutex> hold(lock_);
  current_ = std::move(song);
  return true;
}

// Leaves the current song untouched; -1 means the header was unreadable.
int64_t WavSongSource::probe_length_ms(const std::string& path) {
  SongFile song;
  std::string error;
  return inspect_song_file(path, song, error) ? song.frames * 1000 / song.sample_rate : -1;
}

std::shared_ptr<const SongFile> WavSongSource::current() const {
  std::lock_guard<suite::Mutex> hold(lock_);
  return current_;
}
