// The stand-in player's WAV reader: any bytes give either a clear error or a clip made only of
// samples that are in the file, and a clip read back after writing is the same clip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/pcm_wav.h"
#include "common/testing/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size);
  if (!file.get()) return 0;
  PcmClip clip;
  std::string error;
  if (!read_pcm_wav(file.get(), clip, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(clip.channels == 1 || clip.channels == 2);
  FUZZ_CHECK(clip.sample_rate > 0);
  FUZZ_CHECK(clip.samples.size() % static_cast<size_t>(clip.channels) == 0);
  FUZZ_CHECK(clip.samples.size() * 2 <= size);

  MemorySink out;
  FUZZ_CHECK(out.get() != nullptr);
  FUZZ_CHECK(write_pcm_wav(out.get(), clip));
  const std::string written = out.bytes();
  FuzzFile back(reinterpret_cast<const uint8_t*>(written.data()), written.size());
  PcmClip again;
  FUZZ_CHECK(read_pcm_wav(back.get(), again, error));
  FUZZ_CHECK(again.channels == clip.channels && again.sample_rate == clip.sample_rate);
  FUZZ_CHECK(again.samples == clip.samples);
  return 0;
}
