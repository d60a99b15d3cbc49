#pragma once
// Songs for the playing stand-in: 16-bit PCM WAV files, loaded whole when a song starts.
#include <memory>
#include <mutex>
#include <string>

#include "standin/pcm_wav.h"
#include "standin/player_model.h"

class WavSongSource final : public SongSource {
 public:
  bool open_song(const std::string& path, int64_t& length_ms, std::string& error) override;
  int64_t probe_length_ms(const std::string& path) override;
  // The clip of the song opened last (null before the first).
  std::shared_ptr<const PcmClip> current() const;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const PcmClip> current_;
};
