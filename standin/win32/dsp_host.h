#pragma once
#include <windows.h>

#include <string>

#include "player_api/winamp_dsp.h"
#include "player_api/winamp_dsp2.h"

// Which DSP plug-in module to load: a library and a module number in it.
struct DspChoice {
  std::string path;
  int module = 0;
};

// One DSP module loaded the way a player loads it, of either interface: the first one (the
// player's own, with start and spectrum entries and the format in the record) or the later one
// (the format given with each block, which may come back with another frame count). A library
// that offers both is hosted through the first.
class DspPlugin {
 public:
  enum class Kind { first, later };

  DspPlugin() = default;
  DspPlugin(const DspPlugin&) = delete;
  DspPlugin& operator=(const DspPlugin&) = delete;
  ~DspPlugin();

  // Loads the library, calls its export, checks the header version and takes module `module`.
  // On failure returns false with a one-line reason.
  bool load(const std::string& path, std::string& error, int module = 0);
  Kind kind() const { return module2_ ? Kind::later : Kind::first; }
  const char* description() const;
  HMODULE library() const { return library_; }
  // The first interface's header and module record (null for a later-interface module).
  WinampDSPHeader* header() const { return header_; }
  WinampDSPModule* module() const { return module_; }
  const std::string& path() const { return path_; }

  // Fills the player's fields and calls the initialisation entry: true on success.
  bool init(HWND parent);
  bool has_config() const;
  void config();
  // A stream starts with this format: the first interface's start entry runs now; the later
  // interface learns the format with each block.
  void start(int sample_rate, int channels, int frames);
  // Processes `frames` frames in place; `samples` has room for twice as many. Returns the frames
  // the buffer now holds (the first interface keeps the count; the later one's answer is taken
  // within 0 .. twice the count).
  // `capacity` is the room in frames: a later-interface module is called only when twice `frames`
  // fits, and its answer is taken within that room too.
  int process(short* samples, int frames, int channels, int sample_rate, int capacity);
  // The first interface's spectrum hooks, each given one zeroed block per channel (buffers of
  // kDspSpectrum1Bytes resp. kDspSpectrum2Bytes per channel); nothing for the later one.
  void spectrum(unsigned char* spectrum1, unsigned char* spectrum2, int channels);
  void quit();
  // Leaves the library mapped at destruction: for a plug-in whose code another thread may still run.
  void keep_loaded() { library_ = nullptr; }

 private:
  std::string path_;
  HMODULE library_ = nullptr;
  WinampDSPHeader* header_ = nullptr;
  WinampDSPModule* module_ = nullptr;
  WinampDSPModule2* module2_ = nullptr;
};

// The headers a library exports (null where it has none), for listing them.
struct DspHeaders {
  WinampDSPHeader* first = nullptr;
  WinampDSPHeader2* later = nullptr;
};
// Loads the library (kept loaded; null on failure) and reads both exports.
HMODULE load_dsp_headers(const std::string& path, DspHeaders& headers, std::string& error);
