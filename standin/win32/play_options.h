#pragma once
// What `standin play` is asked to do: its command line, read into PlayOptions.
#include <string>
#include <vector>

#include "dsp_host.h"
#include "standin/player_model.h"

enum class ClockChoice {
  automatic,  // the system's wave output where a device opens, else silent
  device,     // the wave output; fails when no device opens
  silent,     // real time, no sound
  manual,     // time moves only by the script's "advance" actions
};

struct PlayOptions {
  std::vector<std::string> files;
  std::vector<DspChoice> dsp;
  std::string vis;
  int vis_module = 0;
  int version = kDefaultPlayerVersion;
  ClockChoice clock = ClockChoice::automatic;
  TitleStyle title = TitleStyle::file_name;
  std::string script;
  std::string log;
  bool copydata_only = false;  // paths only as WM_COPYDATA, as some 2.x players take them
  bool refuse_play = false;    // the play request leaves the player stopped
};

// Parses the arguments after "play". Returns 0, or 2 after printing what is wrong.
int parse_play_options(int argc, char** argv, int first, PlayOptions& options);
