#pragma once
// The time-tag rule: the selected row takes the current playback second, at most once a second.
#include "lyrics_document.h"

// What the tag command asks of the player.
class TagPlayer {
 public:
  virtual ~TagPlayer() = default;
  virtual bool present() = 0;           // the player's window exists
  virtual int output_time_ms() = 0;     // -1 when not playing
};

enum class TagResult {
  no_player,     // "Can't find Winamp v1.x! ..."
  no_selection,  // nothing happens
  not_playing,   // "Your Winamp is not playing, ..."
  same_second,   // the second already has its tag: nothing happens
  tagged,
};

// Tags the selected row with the current playback second, at most once per second: the last
// tagged second starts at 0 and is never reset, so nothing is tagged during a song's first second
// until another second has been tagged.
class TimeTagger {
 public:
  TagResult time_tag_now(TagPlayer& player, LyricsDocument& document);
  int last_tagged_second() const { return last_tagged_second_; }

 private:
  int last_tagged_second_ = 0;
};
