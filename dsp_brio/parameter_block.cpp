#include "parameter_block.h"

const ParameterKey kParameterKeys[12] = {
    {"SEAmount", &ParameterBlock::SEAmount, 1024, true},
    {"PSSemitones", &ParameterBlock::PSSemitones, 12, true},
    {"PSCents", &ParameterBlock::PSCents, 100, true},
    {"PSSweep", &ParameterBlock::PSSweep, 8192, true},
    {"RVBAmount", &ParameterBlock::RVBAmount, 12000, true},
    {"RVBLength", &ParameterBlock::RVBLength, 9000, true},
    {"RVB3D", &ParameterBlock::RVB3D, 0, false},
    {"RVBInv", &ParameterBlock::RVBInv, 0, false},
    {"QGain", &ParameterBlock::QGain, 11000, true},
    {"QDither", &ParameterBlock::QDither, 0, true},
    {"Bypass", &ParameterBlock::Bypass, 0, true},
    {"Speed", &ParameterBlock::Speed, kSpeedUnity, true},
};

ParameterBlock remote_default_block() {
  ParameterBlock b{};
  for (const ParameterKey& k : kParameterKeys) b.*k.field = k.default_value;
  b.ClipCount = 0;
  return b;
}
