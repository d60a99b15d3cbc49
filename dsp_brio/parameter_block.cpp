/*
 * One table of member pointers ties each key to its field, so the lookup and the default block
 * walk the same rows.
 */
#include "parameter_block.h"

// With these defaults the reverb is on, at 12000*15/4096-60 = about -16.1 dB, and QGain gives
// 11000*3/1024-36 = about -3.8 dB.
const ParameterKey kParameterKeys[12] = {
    {"SEAmount", &ParameterBlock::SEAmount, 1024, true, 0, 2048},
    {"PSSemitones", &ParameterBlock::PSSemitones, 12, true, 0, 24},
    {"PSCents", &ParameterBlock::PSCents, 100, true, 0, 200},
    {"PSSweep", &ParameterBlock::PSSweep, 8192, true, 0, 16384},
    {"RVBAmount", &ParameterBlock::RVBAmount, 12000, true, 0, 16384},
    {"RVBLength", &ParameterBlock::RVBLength, 9000, true, 0, 16384},
    {"RVB3D", &ParameterBlock::RVB3D, 0, false},
    {"RVBInv", &ParameterBlock::RVBInv, 0, false},
    {"QGain", &ParameterBlock::QGain, 11000, true, 0, 16384},
    {"QDither", &ParameterBlock::QDither, 0, true},
    {"Bypass", &ParameterBlock::Bypass, 0, true},
    {"Speed", &ParameterBlock::Speed, kSpeedUnity, true, kSpeedUnity / 2, kSpeedUnity},  // half to full speed
};

const ParameterKey* parameter_key(int32_t ParameterBlock::*field) {
  for (const ParameterKey& k : kParameterKeys)
    if (k.field == field) return &k;
  return nullptr;
}

ParameterBlock remote_default_block() {
  ParameterBlock b{};
  // has_default is not consulted here, so RVB3D and RVBInv also receive their listed 0.
  for (const ParameterKey& k : kParameterKeys) b.*k.field = k.default_value;
  b.ClipCount = 0;
  return b;
}
