// The "FXDelay" value ("position,readout") as a user may have edited it in the settings file:
// any text loads as a delay inside the slider's range and a readout flag of 0 or 1, and what is
// saved loads back the same.
#include <cstdint>
#include <string>

#include "common/profile_int.h"
#include "common/testing/fuzz_support.h"
#include "zandor/pad_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A settings file value is one line of text.
  std::string value(reinterpret_cast<const char*>(data), size);
  value = value.substr(0, value.find_first_of(std::string("\r\n\0", 3)));
  MemorySettings store;
  store.set_string(kZandorSection, "FXDelay", value.c_str());
  PadSettings s;
  SlotPaths paths;
  load_pad_settings(store, s, paths);
  FUZZ_CHECK(s.delay >= kDelayMin && s.delay <= kDelayMax);
  FUZZ_CHECK(s.delay_bpm == 0 || s.delay_bpm == 1);
  const int first = parse_decimal_int(value);
  if (first >= kDelayMin && first <= kDelayMax) FUZZ_CHECK(s.delay == first);
  if (value.find(',') == std::string::npos) FUZZ_CHECK(s.delay_bpm == 0);

  MemorySettings saved;
  save_pad_settings(saved, s, paths);
  PadSettings again;
  SlotPaths again_paths;
  load_pad_settings(saved, again, again_paths);
  FUZZ_CHECK(again.delay == s.delay && again.delay_bpm == s.delay_bpm);
  return 0;
}
