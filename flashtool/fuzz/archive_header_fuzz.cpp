// The 43-byte archive header in front of each packed image: from memory and from a stream it reads
// the same, its strings stay within their fields, and a compressed header survives the packer's
// serialisation unchanged.
#include <cstdint>

#include "common/testing/fuzz_support.h"
#include "flashtool/payload.h"

namespace {
bool same(const ArchiveHeader& a, const ArchiveHeader& b) {
  return a.name == b.name && a.unpacked_size == b.unpacked_size && a.packed_size == b.packed_size &&
         a.dos_date_time == b.dos_date_time && a.version == b.version && a.compressed == b.compressed;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ArchiveHeader h = parse_archive_header(data, size);
  FUZZ_CHECK(h.name.size() <= 12 && h.version.size() <= 8);
  if (size < kArchiveHeaderSize) FUZZ_CHECK(same(h, ArchiveHeader{}));
  FuzzFile file(data, size);
  if (file.get()) FUZZ_CHECK(same(read_archive_header(file.get()), h));
  if (h.compressed) {
    const auto bytes = serialize_archive_header(h);
    FUZZ_CHECK(same(parse_archive_header(bytes.data(), bytes.size()), h));
  }
  return 0;
}
