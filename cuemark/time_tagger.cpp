#include "time_tagger.h"

#include "common/lrc_tags.h"
#include "common/lyrics_text.h"

TagResult TimeTagger::time_tag_now(TagPlayer& player, LyricsDocument& document) {
  if (!player.present()) return TagResult::no_player;
  if (!document.has_selection()) return TagResult::no_selection;
  const int ms = player.output_time_ms();
  if (ms == -1) return TagResult::not_playing;
  const bool lrc = document.tag_form() == TagForm::lrc;
  const int tick = lrc ? ms / 10 : ms / 1000;
  if (tick == last_tagged_) return TagResult::same_second;
  last_tagged_ = tick;
  document.add_tag(lrc ? lrc_tag_text(ms) : time_tag_text(tick));
  return TagResult::tagged;
}
