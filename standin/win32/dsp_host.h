#pragma once
#include <windows.h>

#include <string>

#include "player_api/winamp_dsp.h"

// One DSP plug-in loaded the way the player loads it.
class DspPlugin {
 public:
  DspPlugin() = default;
  DspPlugin(const DspPlugin&) = delete;
  DspPlugin& operator=(const DspPlugin&) = delete;
  ~DspPlugin();

  // Loads the library, calls its export, checks the header version and takes module 0.
  // On failure returns false with a one-line reason.
  bool load(const std::string& path, std::string& error);
  WinampDSPHeader* header() const { return header_; }
  WinampDSPModule* module() const { return module_; }
  HMODULE library() const { return library_; }
  const std::string& path() const { return path_; }
  // Leaves the library mapped at destruction: for a plug-in whose code another thread may still run.
  void keep_loaded() { library_ = nullptr; }

 private:
  std::string path_;
  HMODULE library_ = nullptr;
  WinampDSPHeader* header_ = nullptr;
  WinampDSPModule* module_ = nullptr;
};
