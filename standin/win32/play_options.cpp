/*
 * Reads the command line into PlayOptions in one pass from left to right, starting at `first`. An
 * option that takes a value consumes the argument after it as well. A repeated option replaces its
 * earlier value, while --dsp and plain file names add to their lists in the order given. The first
 * error prints one line to stderr and returns 2, with the options read up to then already stored.
 */
#include "play_options.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

namespace {

// `word` as one of the named `choices` into `out`; false (and `out` unchanged) for any other word.
template <class T>
bool choose(const std::string& word, std::initializer_list<std::pair<const char*, std::type_identity_t<T>>> choices,
            T& out) {
  // `T` is deduced from `out` alone, hence the type_identity_t on the list. Words match exactly,
  // case included.
  for (const auto& [name, value] : choices) {
    if (word != name) continue;
    out = value;
    return true;
  }
  return false;
}

bool parse_int(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  // Rejects empty text and trailing characters: "12x" stops at the x. Base 0 reads "0x10" as 16
  // and "010" as octal 8. `value` keeps its old content on failure.
  if (!*text || *end || v < 0 || v > 0x7fffffffL) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int parse_play_options(int argc, char** argv, int first, PlayOptions& o) {
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--dsp" && has_value) {
      o.dsp.push_back({argv[++i], 0});
    } else if (a == "--dsp-module" && has_value) {
      // The number goes to the latest --dsp: `--dsp a --dsp-module 2 --dsp b` gives a module 2 and
      // b module 0. The empty test comes first because back() needs an element.
      if (o.dsp.empty() || !parse_int(argv[++i], o.dsp.back().module)) {
        std::fprintf(stderr, "standin: --dsp-module wants a module number after a --dsp\n");
        return 2;
      }
    } else if (a == "--vis" && has_value) {
      o.vis = argv[++i];
    } else if (a == "--vis-module" && has_value) {
      if (!parse_int(argv[++i], o.vis_module)) {
        std::fprintf(stderr, "standin: --vis-module wants a module number\n");
        return 2;
      }
    } else if (a == "--version" && has_value) {
      if (!parse_int(argv[++i], o.version)) {
        std::fprintf(stderr, "standin: --version wants a number (decimal or 0x...)\n");
        return 2;
      }
    } else if (a == "--clock" && has_value) {
      if (!choose(argv[++i],
                  {{"auto", ClockChoice::automatic}, {"device", ClockChoice::device},
                   {"silent", ClockChoice::silent}, {"manual", ClockChoice::manual}},
                  o.clock)) {
        std::fprintf(stderr, "standin: --clock wants auto, device, silent or manual\n");
        return 2;
      }
    } else if (a == "--title" && has_value) {
      if (!choose(argv[++i], {{"name", TitleStyle::file_name}, {"path", TitleStyle::full_path}}, o.title)) {
        std::fprintf(stderr, "standin: --title wants name or path\n");
        return 2;
      }
    } else if (a == "--script" && has_value) {
      o.script = argv[++i];
    } else if (a == "--log" && has_value) {
      o.log = argv[++i];
    } else if (a == "--copydata-only") {
      o.copydata_only = true;
    } else if (a == "--refuse-play") {
      o.refuse_play = true;
    } else if (a.rfind("--", 0) == 0) {
      // An option given last has no value, so it fails its own branch and lands here. A new option
      // with a value must join this list, or it is reported as unknown when its value is missing.
      const bool takes_value = a == "--dsp" || a == "--dsp-module" || a == "--vis" || a == "--vis-module" ||
                               a == "--version" || a == "--clock" || a == "--title" || a == "--script" || a == "--log";
      std::fprintf(stderr, "standin: %s %s\n", takes_value ? "missing value after" : "unknown option", a.c_str());
      return 2;
    } else {
      o.files.push_back(a);
    }
  }
  return 0;
}

