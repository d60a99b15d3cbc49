#pragma once
// The remote's check boxes that each flip one flag of the block, for the model's tests and the
// program's.
#include <cstdint>

#include "briorc/control_ids.h"
#include "dsp_brio/parameter_block.h"

struct FlagBox {
  int id;
  int32_t ParameterBlock::*field;
};

inline constexpr FlagBox kFlagBoxes[] = {{IDC_RVB_3D, &ParameterBlock::RVB3D},
                                         {IDC_RVB_INV, &ParameterBlock::RVBInv},
                                         {IDC_Q_DITHER, &ParameterBlock::QDither},
                                         {IDC_BYPASS, &ParameterBlock::Bypass}};
