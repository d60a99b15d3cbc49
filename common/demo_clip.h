#pragma once
#include "pcm_wav.h"

// A deterministic, music-like stereo clip at 44.1 kHz: a plucked melody over a chord pad and a
// bass line, panned apart so that stereo effects can be heard.
PcmClip make_demo_clip(double seconds);
