#include "effect_chain.h"

void EffectChain::start(int sample_rate) { sample_rate_ = sample_rate; }

void EffectChain::update(const ParameterBlock&) {}

int EffectChain::process_slice(int16_t*, int, bool) { return 0; }
