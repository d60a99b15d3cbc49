// The stand-in's script reader: any bytes give either a clear error naming a line or actions
// whose values are within their limits.
#include <cstdint>
#include <string>
#include <vector>

#include "common/testing/fuzz_support.h"
#include "standin/play_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size);
  if (!file.get()) return 0;
  std::vector<ScriptStep> steps;
  std::string error;
  if (!parse_play_script(file.get(), steps, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(steps.size() <= kMaxScriptSteps);
  for (const ScriptStep& s : steps) {
    FUZZ_CHECK(s.at_ms >= 0 && s.at_ms <= kMaxScriptTimeMs);
    FUZZ_CHECK(s.value >= 0 && s.value <= kMaxScriptTimeMs);
    FUZZ_CHECK(s.text.size() <= size);
    FUZZ_CHECK(s.op != ScriptOp::add || !s.text.empty());
  }
  return 0;
}
