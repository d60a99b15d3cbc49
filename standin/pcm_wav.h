#pragma once
// 16-bit PCM WAV files as the stand-in player reads and writes them (mono or stereo, any rate).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PcmClip {
  int sample_rate = 44100;
  int channels = 2;
  std::vector<int16_t> samples;  // interleaved
  size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Reads a whole file. On failure returns false and says why in `error` (one line).
bool read_pcm_wav(std::FILE* f, PcmClip& clip, std::string& error);
bool read_pcm_wav_file(const std::string& path, PcmClip& clip, std::string& error);

// Writes a canonical 44-byte header and the samples.
bool write_pcm_wav(std::FILE* f, const PcmClip& clip);
bool write_pcm_wav_file(const std::string& path, const PcmClip& clip);
