#pragma once
// The 52-byte parameter block shared by the plug-in and the remote control, and the plug-in's
// working settings, which have the same layout.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/setting_table.h"

struct ParameterBlock {
  int32_t SEAmount;     // stereo enhancer, 0..2048, 1024 neutral
  int32_t PSSemitones;  // pitch shift semitone part, 0..24, 12 = none
  int32_t PSCents;      // pitch shift cent part, 0..200, 100 = none
  int32_t PSSweep;      // pitch window, 0..16384 -> 1..60 ms
  int32_t RVBAmount;    // reverb level, 0..16384 -> value*15/4096-60 dB; 0 = off
  int32_t RVBLength;    // reverb decay, 0..16384 -> 0.1 + value*1.15/16384
  int32_t RVB3D;        // flag: extra all-pass on the right reverb
  int32_t RVBInv;       // flag: right reverb inverted
  int32_t QGain;        // output gain, 0..16384 -> value*3/1024-36 dB
  int32_t QDither;      // flag: dither before rounding
  int32_t ClipCount;    // clipped samples since the remote last looked
  int32_t Bypass;       // flag: no processing at all
  int32_t Speed;        // slow-down factor, unsigned 8.24 (16777216 = 1.0)
};

static_assert(sizeof(ParameterBlock) == 52);
static_assert(offsetof(ParameterBlock, PSSweep) == 12);
static_assert(offsetof(ParameterBlock, QGain) == 32);
static_assert(offsetof(ParameterBlock, ClipCount) == 40);
static_assert(offsetof(ParameterBlock, Bypass) == 44);
static_assert(offsetof(ParameterBlock, Speed) == 48);

constexpr size_t kParameterBlockBytes = sizeof(ParameterBlock);
constexpr int32_t kSpeedUnity = 16777216;

// The twelve settings keys in the order they are read and written, with the range of values the
// controls offer (the plug-in takes stored values as they are); ClipCount has no key. The two
// reverb flags have no default of their own: an absent key leaves them as they were.
using ParameterKey = SettingKey<ParameterBlock, int32_t>;
inline constexpr ParameterKey kParameterKeys[] = {
    {"SEAmount", &ParameterBlock::SEAmount, 1024, 0, 2048},
    {"PSSemitones", &ParameterBlock::PSSemitones, 12, 0, 24},
    {"PSCents", &ParameterBlock::PSCents, 100, 0, 200},
    {"PSSweep", &ParameterBlock::PSSweep, 8192, 0, 16384},
    {"RVBAmount", &ParameterBlock::RVBAmount, 12000, 0, 16384},
    {"RVBLength", &ParameterBlock::RVBLength, 9000, 0, 16384},
    {"RVB3D", &ParameterBlock::RVB3D, 0, 0, 1, SettingRule::keeps_value},
    {"RVBInv", &ParameterBlock::RVBInv, 0, 0, 1, SettingRule::keeps_value},
    {"QGain", &ParameterBlock::QGain, 11000, 0, 16384},
    {"QDither", &ParameterBlock::QDither, 0},
    {"Bypass", &ParameterBlock::Bypass, 0},
    {"Speed", &ParameterBlock::Speed, kSpeedUnity, kSpeedUnity / 2, kSpeedUnity},  // half to full speed
};
static_assert(std::size(kParameterKeys) == 12);

// The key of a field (not ClipCount, which has none).
constexpr const ParameterKey& parameter_key(int32_t ParameterBlock::*field) {
  return setting_key(kParameterKeys, field);
}

// The values the remote control puts into a block it creates.
ParameterBlock remote_default_block();

// Naturally aligned 32-bit fields are read and written whole, so another process never sees a
// half-written value; these helpers make the compiler do exactly one access per call.
inline int32_t load_field(const int32_t& f) { return __atomic_load_n(&f, __ATOMIC_RELAXED); }
inline void store_field(int32_t& f, int32_t v) { __atomic_store_n(&f, v, __ATOMIC_RELAXED); }
