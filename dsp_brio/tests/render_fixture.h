#pragma once
// A fixed set of renders through the plug-in, each with the checksum of the output that the native
// build gave when the case was written down. This is an agreement check between the two builds,
// not an independent expected value: the native test guards that the portable chain still gives
// those samples, the Wine test that the DLL gives bit for bit the same. Whether the samples are
// right is what the effects' own tests check, from values worked out by hand.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp_brio/parameter_block.h"

namespace render_fixture {

constexpr int kBlockFrames = 576;
constexpr int kFrames = 2 * 44100;

struct Case {
  const char* name;
  int sample_rate;
  int channels;
  ParameterBlock settings;
  uint64_t native_output_checksum;  // FNV-1a of the native build's output (little-endian bytes)
  int32_t native_clips;             // ClipCount the native build added over the whole render
};

inline ParameterBlock with(void (*edit)(ParameterBlock&)) {
  ParameterBlock s = remote_default_block();
  edit(s);
  return s;
}

// The cases run in this order through one plug-in instance: the dither generator and the
// reverb's averaging memory are never reset, so each render depends on the ones before.
inline std::vector<Case> cases() {
  return {
      {"defaults", 44100, 2, remote_default_block(), 0x90cbe227f2a613ebull, 0},
      {"every section", 44100, 2, with([](ParameterBlock& s) {
         s.SEAmount = 1536;
         s.PSSemitones = 14;
         s.RVB3D = 1;
         s.RVBInv = 1;
         s.QDither = 1;
         s.Speed = 12582912;
       }),
       0x61e2abcd54a16092ull, 0},
      {"down, narrow, loud", 44100, 2, with([](ParameterBlock& s) {
         s.SEAmount = 300;
         s.PSSemitones = 7;
         s.PSSweep = 0;
         s.RVBLength = 16000;
         s.QGain = 16384;
       }),
       0x8306b92f2647c129ull, 136918},
      {"mono half speed", 22050, 1, with([](ParameterBlock& s) {
         s.PSSemitones = 19;
         s.PSSweep = 0;
         s.QDither = 1;
         s.Speed = 8388608;
         s.RVBAmount = 16000;
       }),
       0xd171f919bc57bec5ull, 34128},
      {"96 kHz over an octave", 96000, 2, with([](ParameterBlock& s) {
         s.SEAmount = 2048;
         s.PSSemitones = 24;
         s.PSCents = 150;
         s.PSSweep = 16384;
         s.RVBAmount = 9000;
         s.QGain = 13000;
       }),
       0xca88a20405041fcaull, 0},
  };
}

// Music-like input from integer arithmetic only: two detuned sawtooths, a slow square wave on
// one side and some noise, so every stage has something to work on.
inline std::vector<int16_t> input(int channels) {
  std::vector<int16_t> v(static_cast<size_t>(kFrames) * channels);
  uint32_t seed = 12345;
  for (int i = 0; i < kFrames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int noise = static_cast<int>(seed >> 22) - 512;
    const int saw1 = (i * 37) % 8000 - 4000;
    const int saw2 = (i * 53) % 9000 - 4500;
    const int square = (i / 3000) % 2 ? 3000 : -3000;
    const int left = 2 * saw1 + saw2 + noise;
    const int right = saw1 + 2 * saw2 + square - noise;
    if (channels == 1) {
      v[i] = static_cast<int16_t>((left + right) / 2);
    } else {
      v[2 * i] = static_cast<int16_t>(left);
      v[2 * i + 1] = static_cast<int16_t>(right);
    }
  }
  return v;
}

inline uint64_t output_checksum(const std::vector<int16_t>& samples) {
  uint64_t h = 14695981039346656037ull;
  for (int16_t s : samples) {
    const uint16_t u = static_cast<uint16_t>(s);
    for (uint8_t byte : {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)}) {
      h ^= byte;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// The calls a render makes, whoever hosts the plug-in. `block` is the shared block the test holds.
template <class Host>
std::vector<int16_t> render(Host& host, ParameterBlock& block, const Case& c) {
  block = c.settings;
  host.init();
  std::vector<int16_t> samples = input(c.channels);
  host.process(samples.data(), 0, c.channels);  // takes the block's values before the start
  host.start(c.sample_rate);
  const int frames = static_cast<int>(samples.size()) / c.channels;
  for (int done = 0; done < frames; done += kBlockFrames) {
    const int n = frames - done < kBlockFrames ? frames - done : kBlockFrames;
    host.process(samples.data() + static_cast<size_t>(done) * c.channels, n, c.channels);
  }
  host.quit();
  return samples;
}

}  // namespace render_fixture
