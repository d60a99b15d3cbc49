#pragma once
// Editing of the colour ramps and border colours: fade between two entries, random ramps, and
// where the border colours are sampled from the player window.
#include "analyzer_settings.h"
#include "random.h"

// Fades entries min(a,b) .. max(a,b) - 1 from the colour of the lower entry towards the upper
// one's; the upper entry keeps its colour. Nothing when a == b.
void fade_ramp(ColourRamp& ramp, int a, int b);

// Three passes (red, green, blue) of random knots 5..49 entries apart, faded in between.
void total_random_ramp(ColourRamp& ramp, Random& random);

// The three pixels of the player's client area whose colours become the outer, middle and inner
// border colours.
struct GuessPoints {
  int x[3];
  int y;
};
GuessPoints guess_points(int client_width, int client_height, Random& random);

// 0x00BBGGRR (the platform's colour form) <-> 0x00RRGGBB.
inline uint32_t swap_red_blue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The Hz label of a spectrum bin on the Analyzer page.
inline int bin_hertz(int bin) { return static_cast<int>(bin * 38.34782791137695f); }
