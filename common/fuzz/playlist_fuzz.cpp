// The playlist reader on arbitrary files: an entry is one line of the file, within the limit,
// never a comment line.
#include <cstdint>
#include <string>

#include "common/lyrics_lookup.h"
#include "common/testing/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size);
  if (!file.get()) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int entry : {0, 1, 2, 7}) {
    std::rewind(file.get());
    const std::optional<std::string> song = read_playlist_entry(file.get(), entry, 510);
    if (!song) continue;
    FUZZ_CHECK(song->size() <= 510);
    FUZZ_CHECK(song->empty() || (*song)[0] != '#');
    FUZZ_CHECK(song->find('\n') == std::string::npos);
    FUZZ_CHECK(bytes.find(*song) != std::string::npos);
  }
  return 0;
}
