// The WAV header reader of the pad plug-in and the reverb, with the sample read that follows it:
// whatever the bytes claim, the reader must stay inside them and size nothing by a claim alone.
#include <cstdint>
#include <vector>

#include "common/testing/fuzz_support.h"
#include "common/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const bool allow_8bit : {false, true}) {
    FuzzFile file(data, size);
    if (!file.get()) return 0;
    WavFormat format{};
    const WavHeaderResult r = inspect_wav_header(file.get(), allow_8bit, format);
    if (r.status != WavHeaderStatus::usable) {
      FUZZ_CHECK(r.data_offset == 0 && r.data_size == 0);
      continue;
    }
    FUZZ_CHECK(r.data_offset >= 20 && r.data_offset <= size);
    FUZZ_CHECK(format.channels == 1 || format.channels == 2);
    FUZZ_CHECK(format.sample_rate == 22050 || format.sample_rate == 44100);
    FUZZ_CHECK(format.sample_bytes == 2 || (allow_8bit && format.sample_bytes == 1));
    FUZZ_CHECK(format.block_align != 0);

    const uint32_t present = wav_bytes_in_file(file.get(), r.data_offset, r.data_size);
    FUZZ_CHECK(present <= r.data_size);
    FUZZ_CHECK(present <= size - r.data_offset);
    // The samples as the players read them: a buffer sized by what is present, 8-bit ones widened
    // in place.
    const size_t count = present / format.sample_bytes;
    std::vector<int16_t> samples(count);
    const size_t got = std::fread(samples.data(), 1, count * format.sample_bytes, file.get());
    FUZZ_CHECK(got == count * format.sample_bytes);
    if (format.sample_bytes == 1) {
      convert_u8_to_s16(samples.data(), count);
      for (size_t i = 0; i < count; ++i)
        FUZZ_CHECK(samples[i] == static_cast<int16_t>((data[r.data_offset + i] - 128) * 256));
    }

    // The players' form of the same call agrees.
    FuzzFile again(data, size);
    WavFormat format2{};
    uint32_t data_size = 0;
    FUZZ_CHECK(read_wav_header(again.get(), allow_8bit, format2, data_size) == r.data_offset);
    FUZZ_CHECK(data_size == r.data_size && format2.block_align == format.block_align);
  }
  return 0;
}
