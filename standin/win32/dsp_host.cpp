/*
 * Loads a DSP library, chooses the interface it exports and runs one module through it. A
 * successful load sets exactly one of the two module pointers, and the later methods branch on
 * which one that is. The expected order is load, init, then start and process for each stream, and
 * quit before the destructor unmaps the library. Init has to succeed before process, which calls
 * the module's entry without testing it for null.
 */
#include "dsp_host.h"

#include <algorithm>
#include <cstring>

#include "win32common/proc_address.h"

// The handle is null after a failed library load or after keep_loaded(), and then nothing is
// unmapped.
DspPlugin::~DspPlugin() {
  if (library_) FreeLibrary(library_);
}

HMODULE load_dsp_headers(const std::string& path, DspHeaders& headers, std::string& error) {
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    error = "plug-in not found: " + path;
    return nullptr;
  }
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) {
    error = "cannot load plug-in library: " + path;
    return nullptr;
  }
  auto get_first = proc_address<DspGetHeaderFn>(library, kDspExportName);
  auto get_later = proc_address<Dsp2GetHeaderFn>(library, kDsp2ExportName);
  if (!get_first && !get_later) {
    error = std::string("not a DSP plug-in (no ") + kDspExportName + " or " + kDsp2ExportName + " export): " + path;
    FreeLibrary(library);
    return nullptr;
  }
  // An export may exist and still return null, so the headers are tested again after the calls;
  // one header is enough to go on.
  headers.first = get_first ? get_first() : nullptr;
  headers.later = get_later ? get_later() : nullptr;
  if (!headers.first && !headers.later) {
    error = "plug-in returned no header: " + path;
    FreeLibrary(library);
    return nullptr;
  }
  return library;
}

// A failure after the library is mapped leaves library_ set, and the destructor frees it. A
// first-interface header decides alone: if its version or module number is refused, the later
// interface is not tried.
bool DspPlugin::load(const std::string& path, std::string& error, int module) {
  path_ = path;
  DspHeaders h;
  library_ = load_dsp_headers(path, h, error);
  if (!library_) return false;
  const std::string which = module == 0 ? "module 0" : "module " + std::to_string(module);
  if (h.first) {
    if (h.first->version != kDspHeaderVersion) {
      error = "unsupported DSP header version " + std::to_string(h.first->version) + " (expected " +
              std::to_string(kDspHeaderVersion) + "): " + path;
      return false;
    }
    header_ = h.first;
    module_ = h.first->get_module ? h.first->get_module(module) : nullptr;
    if (!module_) {
      error = "plug-in has no " + which + ": " + path;
      return false;
    }
    return true;
  }
  if (h.later->version != kDsp2HeaderVersion) {
    error = "unsupported DSP header version " + std::to_string(h.later->version) + " (expected " +
            std::to_string(kDsp2HeaderVersion) + "): " + path;
    return false;
  }
  module2_ = h.later->get_module ? h.later->get_module(module) : nullptr;
  if (!module2_) {
    error = "plug-in has no " + which + ": " + path;
    return false;
  }
  return true;
}

const char* DspPlugin::description() const {
  const char* d = module_ ? module_->description : module2_ ? module2_->description : nullptr;
  return d ? d : "";
}

bool DspPlugin::init(HWND parent) {
  if (module_) {
    module_->parent = parent;
    module_->instance = library_;
    // Provisional format, so the module's init finds usable values; start() and process()
    // overwrite it with the song's own.
    module_->sample_rate = 44100;
    module_->channels = 2;
    // A missing init or process entry counts as failure, and an init answer of 0 means success.
    return module_->init && module_->process && module_->init(module_) == 0;
  }
  if (!module2_) return false;
  module2_->parent = parent;
  module2_->instance = library_;
  return module2_->init && module2_->process && module2_->init(module2_) == 0;
}

bool DspPlugin::has_config() const {
  return module_ ? module_->config != nullptr : module2_ && module2_->config;
}

void DspPlugin::config() {
  if (module_ && module_->config) module_->config(module_);
  if (module2_ && module2_->config) module2_->config(module2_);
}

void DspPlugin::start(int sample_rate, int channels, int frames) {
  if (!module_) return;
  module_->sample_rate = sample_rate;
  module_->channels = channels;
  module_->frames = frames;
  if (module_->start) module_->start(module_);
}

int DspPlugin::process(short* samples, int frames, int channels, int sample_rate, int capacity) {
  if (module_) {
    module_->sample_rate = sample_rate;
    module_->channels = channels;
    module_->frames = frames;
    module_->process(module_, samples);
    return frames;
  }
  // With 1000 frames and a capacity of 1500, the 2000 frames of possible output would not fit, so
  // the block passes through unprocessed.
  if (2 * frames > capacity) return frames;
  const int kept = module2_->process(module2_, samples, frames, 16, channels, sample_rate);
  // For 576 frames in, an answer of -1 becomes 0 and one of 2000 becomes 1152.
  return std::clamp(kept, 0, 2 * frames);
}

void DspPlugin::spectrum(unsigned char* spectrum1, unsigned char* spectrum2, int channels) {
  if (!module_) return;
  // Cleared even when a hook is absent, so no data from an earlier block remains.
  std::memset(spectrum1, 0, static_cast<size_t>(kDspSpectrum1Bytes) * channels);
  std::memset(spectrum2, 0, static_cast<size_t>(kDspSpectrum2Bytes) * channels);
  if (module_->spectrum1) module_->spectrum1(module_, spectrum1);
  if (module_->spectrum2) module_->spectrum2(module_, spectrum2);
}

void DspPlugin::quit() {
  if (module_ && module_->quit) module_->quit(module_);
  if (module2_ && module2_->quit) module2_->quit(module2_);
}
