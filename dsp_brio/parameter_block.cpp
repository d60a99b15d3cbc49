#include "parameter_block.h"

ParameterBlock remote_default_block() {
  ParameterBlock b{};
  set_setting_defaults(kParameterKeys, b);
  return b;
}
