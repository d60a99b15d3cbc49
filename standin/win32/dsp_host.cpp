#include "dsp_host.h"

#include "win32common/proc_address.h"

DspPlugin::~DspPlugin() {
  if (library_) FreeLibrary(library_);
}

bool DspPlugin::load(const std::string& path, std::string& error) {
  path_ = path;
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    error = "plug-in not found: " + path;
    return false;
  }
  library_ = LoadLibraryA(path.c_str());
  if (!library_) {
    error = "cannot load plug-in library: " + path;
    return false;
  }
  auto get_header = proc_address<DspGetHeaderFn>(library_, kDspExportName);
  if (!get_header) {
    error = std::string("not a DSP plug-in (no ") + kDspExportName + " export): " + path;
    return false;
  }
  header_ = get_header();
  if (!header_) {
    error = "plug-in returned no header: " + path;
    return false;
  }
  if (header_->version != kDspHeaderVersion) {
    error = "unsupported DSP header version " + std::to_string(header_->version) + " (expected " +
            std::to_string(kDspHeaderVersion) + "): " + path;
    return false;
  }
  module_ = header_->get_module ? header_->get_module(0) : nullptr;
  if (!module_) {
    error = "plug-in has no module 0: " + path;
    return false;
  }
  return true;
}
