#pragma once
// The texts beside the dialog's sliders, and the delay curve they share with the engine.
#include <string>

// Delay in milliseconds for slider position d: 10^(d * 0.0001999978000241997); 30.0 ms at 7386,
// 999.9 ms at 15000, 9999 ms at 20000.
double delay_milliseconds(int delay_position);

std::string start_readout(int start);                 // "%3.1f%%" of s * 0.1
std::string delay_readout(int delay_position, bool bpm);  // "%4.0fms", "%3.0fbpm" or "^^^bpm"
std::string falloff_readout(int falloff);             // "%3d%%"
