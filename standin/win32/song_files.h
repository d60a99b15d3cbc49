#pragma once
// Songs for the playing stand-in: 16-bit PCM WAV files. Starting a song reads only its header
// (on the window thread, a few small reads); the playback thread streams the samples from the
// file, so no song is held in memory and none is loaded while the window answers messages.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/suite_mutex.h"
#include "standin/player_model.h"

// Where a song's samples are: frame k lives at data_offset + k * channels * 2.
struct SongFile {
  std::string path;
  int sample_rate = 44100;
  int channels = 2;
  uint32_t data_offset = 0;
  int64_t frames = 0;
};

// The header of a playable song, or false with a one-line reason.
bool inspect_song_file(const std::string& path, SongFile& song, std::string& error);

class WavSongSource final : public SongSource {
 public:
  bool open_song(const std::string& path, int64_t& length_ms, std::string& error) override;
  int64_t probe_length_ms(const std::string& path) override;
  // The song opened last (null before the first).
  std::shared_ptr<const SongFile> current() const;

 private:
  mutable suite::Mutex lock_;
  std::shared_ptr<const SongFile> current_;
};
