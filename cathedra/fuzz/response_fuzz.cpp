// The reverb's impulse-response files: any bytes as File 1 and File 2, at full and half rate, in
// the plain and the spatial mode. A preparation either fails with its outcome or builds an engine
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
  for (int variant = 0; variant < 3; ++variant) {
    ReverbSettings s;
    s.file1 = path;
    s.file2 = path;
    s.force_half_rate = variant == 1;
    s.spatial = variant == 2;
    const StreamFormat format{variant == 0 ? 22050 : 44100, 2};
    std::unique_ptr<PreparedConvolution> e;
    const PreparationOutcome outcome = prepare_convolution(s, format, e);
    FUZZ_CHECK((outcome == PreparationOutcome::ready) == (e != nullptr));
    if (!e) continue;
    // Frames are counted by the file's block align (one byte at least) and stretching doubles
    // them: the response is bounded by the bytes present, never by a claim.
    FUZZ_CHECK(e->n() >= 1 && e->n() <= 2 * size);
    FUZZ_CHECK(e->transform_size() >= 2 * e->n());
    std::vector<int16_t> block(2 * 300, 1000);
    for (int i = 0; i < 3; ++i) e->process(block.data(), 300, 2, 0.5f, true);
  }
  return 0;
}
