/*
 * Pure decisions without system calls: which file names qualify, what a module is called, and
 * whether a block passes through or starts the module. StreamState alone keeps anything between
 * calls, so blocks must reach plan() in stream order.
 */
#include "bridge_core.h"

#include "common/ascii_case.h"

namespace dsp_bridge {

namespace {

std::string_view bounded(std::string_view text) {
  return text.size() > kMaxDescriptionChars ? text.substr(0, kMaxDescriptionChars) : text;
}

}  // namespace

bool is_plugin_file_name(std::string_view name) {
  constexpr std::string_view kPrefix = "dsp_", kSuffix = ".dll";
  // "dsp_.dll" has eight characters and is refused; nine is the least. This also keeps both substr
  // calls in range.
  if (name.size() <= kPrefix.size() + kSuffix.size()) return false;
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  return equal_ignoring_case(name.substr(0, kPrefix.size()), kPrefix) &&
         equal_ignoring_case(name.substr(name.size() - kSuffix.size()), kSuffix);
}

std::string bridged_module_name(std::string_view plugin_description, std::string_view module_description) {
  const std::string_view plugin = bounded(plugin_description), module = bounded(module_description);
  std::string name;
  // Compared after the cut, so texts that differ only past the limit count as the same.
  if (plugin.empty() || plugin == module) {
    name = module;
  } else if (module.empty()) {
    name = plugin;
  } else {
    name.append(plugin).append(" - ").append(module);
  }
  if (name.empty()) name = "DSP module";
  return name + " (bridged)";
}

BlockPlan StreamState::plan(int frames, int bits_per_sample, int channels, int sample_rate) {
  BlockPlan p;
  // Returns before the stored format is touched, so an 8-bit block between two equal 16-bit ones
  // causes no second start.
  if (frames <= 0 || bits_per_sample != 16 || channels < 1 || channels > 2 || sample_rate <= 0) {
    p.pass_through = true;
    return p;
  }
  if (!started_ || sample_rate != sample_rate_ || channels != channels_) {
    p.start = true;
    started_ = true;
    sample_rate_ = sample_rate;
    channels_ = channels;
  }
  return p;
}

}  // namespace dsp_bridge
