// The LZSS stream of a payload archive: any bytes decode without reading or writing out of
// bounds, with output bounded by the input, and the in-memory, caller-buffer and streamed
// decoders agree. The bytes also go through the packer's encoder, whose output must decode back
// to them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/testing/fuzz_support.h"
#include "flashtool/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  const std::vector<uint8_t> out = lzss_decode(in);
  // At most one flag byte per eight items and 18 bytes per two-byte reference.
  FUZZ_CHECK(out.size() <= size * 9);

  uint8_t small[100];
  const size_t n = lzss_decode_into(in, small, sizeof small);
  FUZZ_CHECK(n == std::min(out.size(), sizeof small));
  FUZZ_CHECK(std::equal(small, small + n, out.begin()));

  FuzzFile file(data, size);
  if (file.get()) {
    MemorySink sink;
    FUZZ_CHECK(sink.get() != nullptr);
    const LzssStreamResult r = lzss_decode_stream(file.get(), sink.get());
    const std::string written = sink.bytes();
    FUZZ_CHECK(r.ok && r.bytes_in == size && r.bytes_out == out.size());
    FUZZ_CHECK(written.size() == out.size());
    FUZZ_CHECK(std::equal(out.begin(), out.end(), reinterpret_cast<const uint8_t*>(written.data())));
  }

  // The encoder's search is quadratic-ish in the worst case; short inputs keep the rate up.
  if (size <= 8192) {
    const std::vector<uint8_t> packed = lzss_encode(in);
    FUZZ_CHECK(lzss_decode(packed) == std::vector<uint8_t>(data, data + size));
  }
  return 0;
}
