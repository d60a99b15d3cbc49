#pragma once
// How long a song plays, from the header of its file where the file says it: a WAV file's data
// bytes divided by its byte rate; an MP3's frame count from its Xing/Info or VBRI header, or its
// size at the first frame's bit rate. Anything else gets the size-based estimate of a 128 kbit/s
// stream. Only the first few KB of a file are read (and as many after an ID3v2 tag that is larger).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "soiree/services.h"

// How many bytes the readers look at, from the start of the file and after its ID3v2 tag.
constexpr size_t kSongHeadBytes = 4096;

// Length estimate of a file of `size` bytes (the size of a 128 kbit/s stream).
int32_t length_from_size(int64_t size);

// A WAV file's length in whole seconds from its first bytes `head` and its size; nothing when the
// head holds no RIFF WAVE header up to its "data" chunk, or no byte rate.
std::optional<int32_t> wav_length(std::string_view head, int64_t file_size);

// The size of the ID3v2 tag at the start of `head` (header, body and any footer), 0 for none.
uint64_t id3v2_tag_size(std::string_view head);

// The length of MPEG audio from its first bytes `audio` (the file after any ID3v2 tag) and the
// number of bytes it has in the file; nothing when no frame is found in `audio`.
std::optional<int32_t> mp3_length(std::string_view audio, int64_t audio_bytes);

// The length of the song file at `path`: nothing when it cannot be opened.
std::optional<int32_t> song_length(FileSystem& files, const std::string& path);
