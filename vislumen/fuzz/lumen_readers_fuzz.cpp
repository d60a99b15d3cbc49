// The display's readers of outside data on arbitrary bytes: the ID3 tag at the end of a song
// file, the lyrics file read as today's LRC file, and the packed font and colour texts of the
// settings file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/testing/fuzz_support.h"
#include "vislumen/display_settings.h"
#include "vislumen/id3v1.h"
#include "vislumen/lyrics_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size);
  if (file.get()) {
    const std::optional<Id3v1Tag> tag = read_id3v1(file.get());
    if (tag) {
      FUZZ_CHECK(size >= 128 && data[size - 128] == 'T');
      FUZZ_CHECK(tag->title.size() <= 30 && tag->year.size() <= 4 && tag->comment.size() <= 30);
      FUZZ_CHECK(id3_rows(tag, english_id3_labels()).size() == 6);
    }
    std::rewind(file.get());
    LyricsContent content;
    if (load_lrc_content(file.get(), content)) {
      FUZZ_CHECK(content.tags.count() <= kMaxTags);
      for (int i = 0; i < content.tags.count(); ++i) {
        FUZZ_CHECK(content.tags[i].second >= 0);
        FUZZ_CHECK(content.tags[i].row >= 0 && content.tags[i].row < static_cast<int>(content.rows.size()));
        FUZZ_CHECK(i == 0 || content.tags[i - 1].second <= content.tags[i].second);
      }
      for (const std::string& row : content.rows) FUZZ_CHECK(!row.empty() && row[0] == ' ');
    }
  }
  // An exact-size copy, so a read past the end of the text is caught.
  const std::string owned(reinterpret_cast<const char*>(data), size);
  const std::string_view text(owned.data(), owned.size());
  UserFont f;
  parse_font_units(text, f);
  FUZZ_CHECK(std::abs(f.height) <= kFontSizeLimit && std::abs(f.width) <= kFontSizeLimit);
  FUZZ_CHECK(std::abs(f.weight) <= kFontWeightLimit);
  parse_font_style(text, f);
  FUZZ_CHECK(f.charset >= 0 && f.charset <= 255);
  bool h = false, v = false;
  parse_centering(text, h, v);
  parse_colour(text);
  return 0;
}
