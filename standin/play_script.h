#pragma once
// Scripts for `standin play --script FILE`: timed actions on the running player, so a test can
// drive it without a person and, with the manual clock, decide how playback time passes.
//
// One action per line: "AT COMMAND [ARGUMENT]", AT being milliseconds of real time after the
// player window opened. Actions run in file order, each once its time has come. Blank lines and
// lines starting with '#' are ignored. Commands:
//   add PATH        append PATH to the playlist (the rest of the line, spaces included)
//   clear           empty the playlist
//   play | pause | stop | fade | next | previous
//   jump MS         jump to MS in the playing song
//   advance MS      move the manual clock on by MS (only with --clock manual)
//   volume up|down
//   key VK          a key-down message (virtual-key code, decimal or 0x..) to the player window
//   version N       answer N to the version query from now on
//   vis start|stop  start or stop the visualization plug-in
//   write-playlist  write the playlist file, as the write-playlist request does
//   quit            close the player
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class ScriptOp {
  add, clear, play, pause, stop, fade, next, previous, jump, advance, volume_up, volume_down, key, version,
  vis_start, vis_stop, write_playlist, quit
};

struct ScriptStep {
  int64_t at_ms = 0;
  ScriptOp op = ScriptOp::play;
  int64_t value = 0;    // jump, advance, key, version
  std::string text;     // add
};

// Limits that keep a hostile script small.
constexpr size_t kMaxScriptLineBytes = 8192;
constexpr size_t kMaxScriptSteps = 100000;
constexpr int64_t kMaxScriptTimeMs = int64_t{1} << 40;

// Reads a whole script. On failure returns false with "line N: reason" in `error`.
bool parse_play_script(std::FILE* f, std::vector<ScriptStep>& steps, std::string& error);
bool parse_play_script_line(const std::string& line, ScriptStep& step, bool& is_step, std::string& error);
