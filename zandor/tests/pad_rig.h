#pragma once
// A pad engine with a private folder of real WAV files, fed with blocks of music.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/testing/wav_builder.h"
#include "zandor/pad_engine.h"

namespace padtest {

// Mono sound whose frame k holds k + 1, so an output sample names the frame it came from.
inline std::vector<int16_t> ramp(int frames) {
  std::vector<int16_t> s(frames);
  for (int k = 0; k < frames; ++k) s[k] = static_cast<int16_t>(k + 1);
  return s;
}

struct Rig {
  std::string dir;  // with trailing separator
  PadEngine engine;
  PadSettings settings;
  SlotPaths paths;
  int block = 576;

  Rig() {
    char tmpl[] = "/tmp/zandor_test_XXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
  }
  ~Rig() {
    engine.quit();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string file(const std::string& name) const { return dir + name; }
  // Writes `bytes` as the file of `slot` (named after the slot) and binds the slot to it.
  std::string put(int slot, const std::vector<uint8_t>& bytes) {
    const std::string path = file("sound" + std::to_string(slot) + ".wav");
    wavtest::write_file(path, bytes);
    paths[slot - 1] = path;
    return path;
  }
  void init() {
    engine.init(dir, settings, paths);
    engine.start(block);
  }
  // Runs `frames` frames of the given music (interleaved, repeated) through the engine in blocks.
  std::vector<int16_t> run(int frames, int channels = 2, int rate = 44100, int16_t music = 0) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels, music);
    for (int done = 0; done < frames; done += block) {
      const int n = std::min(block, frames - done);
      engine.process(out.data() + static_cast<size_t>(done) * channels, n, channels, rate);
    }
    return out;
  }
  std::vector<int16_t> run_music(std::vector<int16_t> music, int channels = 2, int rate = 44100) {
    const int frames = static_cast<int>(music.size()) / channels;
    for (int done = 0; done < frames; done += block) {
      const int n = std::min(block, frames - done);
      engine.process(music.data() + static_cast<size_t>(done) * channels, n, channels, rate);
    }
    return music;
  }
};

// One channel of an interleaved block.
inline std::vector<int16_t> channel(const std::vector<int16_t>& s, int channels, int which) {
  std::vector<int16_t> out;
  for (size_t i = which; i < s.size(); i += channels) out.push_back(s[i]);
  return out;
}

}  // namespace padtest
