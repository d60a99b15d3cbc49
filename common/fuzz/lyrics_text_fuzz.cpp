// The lyrics readers on arbitrary files. The classic line reader and tag cutter: lines within the
// limit, no byte lost but line ends and trailing spaces, tags cut seven bytes at a time. The
// readers of today's files: the raw lines put together give the file back byte for byte, text
// survives its way into the file's encoding and back, and LRC tags are cut with their times.
#include <cstdint>
#include <string>

#include "common/lrc_tags.h"
#include "common/lyrics_bytes.h"
#include "common/lyrics_text.h"
#include "common/testing/fuzz_support.h"

namespace {
size_t kept_bytes(const char* p, size_t n) {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) kept += p[i] != '\r' && p[i] != '\n' && p[i] != ' ';
  return kept;
}

void check_today_readers(std::string_view bytes) {
  for (bool unicode : {false, true}) {
    const LyricsEncoding e = detect_lyrics_encoding(bytes, unicode);
    const std::string_view body = body_of(bytes, e);
    FUZZ_CHECK(std::string(byte_order_mark(e)) + std::string(body) == bytes);
    for (size_t limit : {size_t{3}, kDisplayLineLimit}) {
      std::string joined;
      for (const RawLine& line : split_raw_lines(body, e, limit)) {
        joined += line.bytes + line.ending;
        FUZZ_CHECK(line.bytes.size() <= limit * (is_utf16(e) ? 2 : 1) + 1);
        std::string text = line_text(line.bytes, e);
        // Text that came from the file goes back into the same bytes when it was valid there.
        if (e == LyricsEncoding::utf8 || e == LyricsEncoding::ansi) FUZZ_CHECK(line_bytes(text, e) == line.bytes);
        if (is_utf16(e)) FUZZ_CHECK(is_valid_utf8(text) && line_text(line_bytes(text, e), e) == text);
        const size_t before = text.size();
        for (int ms : take_lrc_tags(text)) FUZZ_CHECK(ms >= 0);
        FUZZ_CHECK(text.size() <= before);
        remove_word_tags(text);
        std::optional<int> offset;
        is_lrc_header(text, &offset);
      }
      FUZZ_CHECK(joined == body);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_today_readers(std::string_view(reinterpret_cast<const char*>(data), size));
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
