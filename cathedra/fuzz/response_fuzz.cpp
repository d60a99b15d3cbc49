// The reverb's impulse-response files: any bytes as File 1 and File 2, at full and half rate, in
// the plain and the spatial mode, resampled, and for the low-latency engine. A preparation either fails with its outcome or builds an engine
// whose response is no longer than the file's bytes allow, and which then processes blocks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cathedra/convolution_engine.h"
#include "common/testing/fuzz_support.h"

namespace {

const std::string& scratch_path() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("cathedra_response_fuzz_" + std::to_string(getpid()) + ".wav"))
          .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratch_path();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
  std::fclose(f);
  // Full and half rate, spatial, a stream rate the response is resampled to, and the low-latency
  // engine.
  for (int variant = 0; variant < 5; ++variant) {
    ReverbSettings s;
    s.file1 = path;
    s.file2 = path;
    s.force_half_rate = variant == 1;
    s.spatial = variant == 2;
    s.low_latency = variant == 4;
    const int rates[] = {22050, 44100, 44100, 48000, 44100};
    const StreamFormat format{rates[variant], 2};
    std::unique_ptr<PreparedConvolution> e;
    const PreparationOutcome outcome = prepare_convolution(s, format, e);
    FUZZ_CHECK((outcome == PreparationOutcome::ready) == (e != nullptr));
    if (!e) continue;
    // Frames are counted by the file's block align (one byte at least) and stretching doubles
    // them (resampling from 22050 to 48000 Hz multiplies them by less than 2.2): the response is
    // bounded by the bytes present, never by a claim.
    FUZZ_CHECK(e->n() >= 1 && e->n() <= 3 * size);
    FUZZ_CHECK(e->transform_size() >= 2 * e->n());
    std::vector<int16_t> block(2 * 300, 1000);
    for (int i = 0; i < 3; ++i) e->process(block.data(), 300, 2, 0.5f, true);
  }
  return 0;
}
