// The lyrics line reader and the tag cutter on arbitrary files: lines within the limit, no byte
// lost but line ends and trailing spaces, tags cut seven bytes at a time.
#include <cstdint>
#include <string>

#include "common/lyrics_text.h"
#include "common/testing/fuzz_support.h"

namespace {
size_t kept_bytes(const char* p, size_t n) {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) kept += p[i] != '\r' && p[i] != '\n' && p[i] != ' ';
  return kept;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size);
  if (!file.get()) return 0;
  for (size_t limit : {kDisplayLineLimit, kEditorLineLimit}) {
    std::rewind(file.get());
    size_t kept = 0;
    for (std::string line : read_lyrics_lines(file.get(), limit)) {
      FUZZ_CHECK(line.size() <= limit);
      FUZZ_CHECK(line.empty() || line.back() != ' ');
      kept += kept_bytes(line.data(), line.size());
      const size_t before = line.size();
      for (int t : take_time_tags(line)) FUZZ_CHECK(t >= 0);
      FUZZ_CHECK((before - line.size()) % kTimeTagBytes == 0);
    }
    FUZZ_CHECK(kept == kept_bytes(reinterpret_cast<const char*>(data), size));
  }
  return 0;
}
