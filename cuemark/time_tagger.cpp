/*
 * Asks for the playback time only once a player and a selected row exist, then cuts it to whole
 * seconds, so 5900 ms gives 5, and tags when that differs from the last tagged second.
 */
#include "time_tagger.h"

#include "common/lyrics_text.h"

TagResult TimeTagger::time_tag_now(TagPlayer& player, LyricsDocument& document) {
  if (!player.present()) return TagResult::no_player;
  if (!document.has_selection()) return TagResult::no_selection;
  const int ms = player.output_time_ms();
  if (ms == -1) return TagResult::not_playing;
  const int second = ms / 1000;
  if (second == last_tagged_second_) return TagResult::same_second;
  last_tagged_second_ = second;
  document.add_tag(time_tag_text(second));
  return TagResult::tagged;
}
