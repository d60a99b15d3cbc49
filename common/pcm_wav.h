#pragma once
// 16-bit PCM WAV files as the stand-in player reads and writes them (mono or stereo, any rate;
// format tag 1, or the extensible form with the PCM subformat). Other formats are refused with a
// line that says what the file holds ("24-bit PCM: only 16-bit PCM is played").
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PcmClip {
  int sample_rate = 44100;
  int channels = 2;
  std::vector<int16_t> samples;  // interleaved
  // Bytes the data chunk claims beyond what the file holds (a file cut short): the clip is what
  // is there, and the player says so.
  uint32_t missing_bytes = 0;
  size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Reads a whole file. On failure returns false and says why in `error` (one line).
bool read_pcm_wav(std::FILE* f, PcmClip& clip, std::string& error);
bool read_pcm_wav_file(const std::string& path, PcmClip& clip, std::string& error);

// Reads only the header: the format into `clip` (its samples stay empty), the whole frames
// present in `frames` and where the first one starts in `data_offset`. The same rules and
// messages as read_pcm_wav.
bool probe_pcm_wav_file(const std::string& path, PcmClip& clip, size_t& frames, uint32_t& data_offset,
                        std::string& error);

// The line said once about a clip whose file was cut short ("" when it is whole).
std::string shortfall_note(const PcmClip& clip);

// Writes a canonical 44-byte header and the samples.
bool write_pcm_wav(std::FILE* f, const PcmClip& clip);
bool write_pcm_wav_file(const std::string& path, const PcmClip& clip);
