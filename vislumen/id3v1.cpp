/*
 * Checks the last 128 bytes of a song for the "TAG" mark and cuts them into fixed-width text
 * fields; the stream reader hands its buffer to the array parser.
 */
#include "id3v1.h"

#include <cstring>

namespace {

// A value that fills its whole field has no zero byte; the search then ends at `size` and the full
// width is taken.
std::string field(const unsigned char* bytes, size_t first, size_t size) {
  const char* start = reinterpret_cast<const char*>(bytes + first);
  const void* zero = std::memchr(start, 0, size);
  return std::string(start, zero ? static_cast<const char*>(zero) - start : size);
}

}  // namespace

std::optional<Id3v1Tag> parse_id3v1(const unsigned char (&b)[kId3v1Bytes]) {
  if (b[0] != 'T' || b[1] != 'A' || b[2] != 'G') return std::nullopt;
  Id3v1Tag tag;
  tag.title = field(b, 3, 30);
  tag.artist = field(b, 33, 30);
  tag.album = field(b, 63, 30);
  tag.year = field(b, 93, 4);
  tag.comment = field(b, 97, 30);
  return tag;
}

std::optional<Id3v1Tag> read_id3v1(std::FILE* file) {
  if (!file || std::fseek(file, -kId3v1Bytes, SEEK_END) != 0) return std::nullopt;
  unsigned char bytes[kId3v1Bytes];
  if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return std::nullopt;
  return parse_id3v1(bytes);
}
