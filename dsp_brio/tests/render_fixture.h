#pragma once
// A fixed set of renders through the plug-in, each with the checksum of the output that the native
// build gave when the case was written down. This is an agreement check between the two builds,
// not an independent expected value: the native test guards that the portable chain still gives
// those samples, the Wine test that the DLL gives bit for bit the same. Whether the samples are
// right is what the effects' own tests check, from values worked out by hand.
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

// `base` (the remote's defaults) with some fields changed.
struct Change {
  int32_t ParameterBlock::*field;
  int32_t value;
};
inline ParameterBlock with(std::initializer_list<Change> changes, ParameterBlock s = remote_default_block()) {
  for (const Change& c : changes) s.*c.field = c.value;
  return s;
}

using P = ParameterBlock;

// Every section at work: wider stereo, +200 cents, reverb with 3D and inversion, dither, 0.75x.
inline ParameterBlock every_section() {
  return with({{&P::SEAmount, 1536}, {&P::PSSemitones, 14}, {&P::RVB3D, 1}, {&P::RVBInv, 1}, {&P::QDither, 1},
               {&P::Speed, 12582912}});
}

// The cases run in this order through one plug-in instance: the dither generator and the
// reverb's averaging memory are never reset, so each render depends on the ones before.
inline std::vector<Case> cases() {
  return {
      {"defaults", 44100, 2, remote_default_block(), 0x90cbe227f2a613ebull, 0},
      {"every section", 44100, 2, every_section(), 0x61e2abcd54a16092ull, 0},
      {"down, narrow, loud", 44100, 2,
       with({{&P::SEAmount, 300}, {&P::PSSemitones, 7}, {&P::PSSweep, 0}, {&P::RVBLength, 16000}, {&P::QGain, 16384}}),
       0x8306b92f2647c129ull, 136918},
      {"mono half speed", 22050, 1,
       with({{&P::PSSemitones, 19}, {&P::PSSweep, 0}, {&P::QDither, 1}, {&P::Speed, 8388608}, {&P::RVBAmount, 16000}}),
       0xd171f919bc57bec5ull, 34128},
      {"96 kHz over an octave", 96000, 2,
       with({{&P::SEAmount, 2048}, {&P::PSSemitones, 24}, {&P::PSCents, 150}, {&P::PSSweep, 16384}, {&P::RVBAmount, 9000},
             {&P::QGain, 13000}}),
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
