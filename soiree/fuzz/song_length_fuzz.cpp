// Song files of any content, read for their length as WAV or MP3: no crash, no read past the bytes
// given, at most the head and one window after an ID3v2 tag, and a length for every file that opens.
#include <cstdint>
#include <string>

#include "common/testing/fuzz_support.h"
#include "soiree/song_length.h"
#include "soiree/tests/fakes.h"

using namespace soiree_test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  FakeFiles files;
  for (const char* path : {"C:\\song.mp3", "C:\\song.wav"}) {
    files.files[path] = bytes;
    files.windows_read.clear();
    const std::optional<int32_t> length = song_length(files, path);
    FUZZ_CHECK(length && *length >= 0);
    FUZZ_CHECK(files.windows_read.size() <= 2);
    if (files.windows_read.size() == 2) FUZZ_CHECK(files.windows_read[1].second == static_cast<int64_t>(id3v2_tag_size(bytes)));
  }
  // The readers on their own, over the bytes as the head and as audio after a tag.
  if (const std::optional<int32_t> wav = wav_length(bytes, static_cast<int64_t>(size))) FUZZ_CHECK(*wav >= 0);
  if (const std::optional<int32_t> mp3 = mp3_length(bytes, static_cast<int64_t>(size))) FUZZ_CHECK(*mp3 >= 0);
  return 0;
}
