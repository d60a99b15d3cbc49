#pragma once
// What the bridge decides for each block a player of the later DSP interface hands it, before a
// module of the first interface sees it: pass it through, (re)start the module, and in which
// pieces to feed it. Also the names the bridge offers and which files it considers.
#include <string>
#include <string_view>

namespace dsp_bridge {

// The block size of a first-generation player: the frame count given at start, and the largest
// piece a module ever receives.
constexpr int kBlockFrames = 576;
// Limits of one bridge: modules offered in all, modules taken from one plug-in, characters kept of
// a plug-in's description (its texts are read from outside code, so every read is bounded).
constexpr int kMaxModules = 32;
constexpr int kMaxModulesPerPlugin = 16;
constexpr std::size_t kMaxDescriptionChars = 200;

// Whether a file name found beside the bridge may be a plug-in of the first interface:
// "dsp_*.dll", in any letter case, with something after the prefix.
bool is_plugin_file_name(std::string_view file_name);

// The name the bridge gives a module: the plug-in's and the module's descriptions (one of them
// when they are the same or one is empty), marked as bridged.
std::string bridged_module_name(std::string_view plugin_description, std::string_view module_description);

// What to do with one block.
struct BlockPlan {
  bool pass_through = false;  // hand it back unchanged: not a format the module takes
  bool start = false;         // call the module's start entry first (new stream or new format)
};

// The stream a module is in: starts once per stream and again only when the sample rate or the
// channel count changes, never because the block size changed (starting resets the effects).
class StreamState {
 public:
  // Only 16-bit blocks of one or two channels at a positive rate go to the module; everything
  // else passes through and leaves the stream as it was.
  BlockPlan plan(int frames, int bits_per_sample, int channels, int sample_rate);
  // A new initialisation or a quit: the next block starts the module again.
  void reset() { started_ = false; }

 private:
  bool started_ = false;
  int sample_rate_ = 0;
  int channels_ = 0;
};

// Calls piece(first_frame, frames) for consecutive pieces of at most `max_frames` covering
// `frames` frames (none when `frames` <= 0).
template <class Fn>
void for_each_piece(int frames, int max_frames, Fn&& piece) {
  for (int done = 0; done < frames;) {
    const int n = frames - done < max_frames ? frames - done : max_frames;
    piece(done, n);
    done += n;
  }
}

}  // namespace dsp_bridge
