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
// until another second has been tagged. A document of today's LRC tags takes "[mm:ss.xx]" tags,
// at most one per centisecond, by the same rule.
class TimeTagger {
 public:
  TagResult time_tag_now(TagPlayer& player, LyricsDocument& document);
  // In seconds, or centiseconds after an LRC tag.
  int last_tagged_second() const { return last_tagged_; }

 private:
  int last_tagged_ = 0;
};
