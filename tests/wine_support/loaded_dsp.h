#pragma once
// A DSP plug-in under test: a private copy of the built DLL in a scratch folder (its
// "plugin.ini" and the files it writes beside itself are the test's own), loaded through the
// stand-in's host as the player loads it, with the module record filled as the player fills it.
// Link `standin_dsp_host`.
//
//   ScratchDir dir;
//   LoadedDsp brio(dir, "dsp_brio.dll");
//   ASSERT_NO_FATAL_FAILURE(brio.load());
//   brio.module->init(brio.module);
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_api/winamp_dsp.h"
#include "standin/win32/dsp_host.h"
#include "tests/wine_support/wine_support.h"

namespace wine_test {

class LoadedDsp {
 public:
  // Copies Plugins\<dll_name> of the build into `dir`.
  LoadedDsp(const ScratchDir& dir, const std::string& dll_name)
      : dll_(dir.file(dll_name)), ini_(dir.file("plugin.ini")) {
    EXPECT_TRUE(copy_file(out_path("Plugins\\" + dll_name), dll_)) << dll_name;
  }

  // Loads the copy; a fatal failure when it is not a loadable DSP plug-in.
  void load() {
    std::string error;
    ASSERT_TRUE(plugin_.load(dll_, error)) << error;
    ASSERT_EQ(plugin_.kind(), DspPlugin::Kind::first) << dll_;
    header = plugin_.header();
    module = plugin_.module();
    module->parent = nullptr;
    module->instance = plugin_.library();
    module->sample_rate = 44100;
    module->channels = 2;
    module->frames = 576;
  }

  void process(short* samples, int frames, int channels = 2) {
    module->frames = frames;
    module->channels = channels;
    module->process(module, samples);
  }
  std::vector<short> process_silence(int frames = 576, int channels = 2) {
    std::vector<short> block(static_cast<size_t>(frames) * channels, 0);
    process(block.data(), frames, channels);
    return block;
  }

  const std::string& path() const { return dll_; }
  const std::string& ini() const { return ini_; }
  std::string folder() const { return dll_.substr(0, dll_.rfind('\\')); }
  HMODULE library() const { return plugin_.library(); }

  WinampDSPHeader* header = nullptr;
  WinampDSPModule* module = nullptr;

 private:
  std::string dll_, ini_;
  DspPlugin plugin_;
};

}  // namespace wine_test
