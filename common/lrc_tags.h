#pragma once
// Time tags as today's LRC files carry them, read when the user turns on the LRC reading (the
// display's "LrcTags" setting): "[m:ss]", "[mm:ss]", "[mm:ss.x]", "[mm:ss.xx]", "[mm:ss.xxx]" and
// "[mm:ss:xx]" with any number of minute digits, times to the millisecond; header lines such as
// "[ar:Artist]" and "[offset:+250]"; and word tags "<mm:ss.xx>" inside a line.
//
// The tags of a line are found as the seven-byte tags are: from the line's first "[" on, one tag
// after the other, the first bracket that does not open a tag ending the search.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/lyrics_text.h"

// Minutes above this would overflow a millisecond count of 32 bits: such a tag is text.
constexpr long kMaxLrcMinutes = 35000;

// The length of the tag that opens at `at` with `open` and ends with `close`, or 0 when none
// does; `*ms` then holds its time.
size_t lrc_tag_length(std::string_view line, size_t at, char open, char close, int* ms);

// Position of the line's first "[" when a time tag opens there, else npos.
size_t find_lrc_tag(const std::string& line);

// Cuts the time tags out of the line as take_time_tags does and returns their times in ms.
std::vector<int> take_lrc_tags(std::string& line);
int remove_lrc_tags(std::string& line, TagRemoval which);

// Cuts every word tag ("<" time ">") out of the line.
void remove_word_tags(std::string& line);

// A header line: "[" letters ":" ... "]" (blanks around it allowed). `offset_ms` receives the
// value of an "[offset:...]" header (milliseconds, + or -; a positive one makes the lyrics come
// sooner).
bool is_lrc_header(std::string_view line, std::optional<int>* offset_ms = nullptr);

// "[%02d:%02d.%02d]" for a position in milliseconds (minutes, seconds, centiseconds).
std::string lrc_tag_text(long position_ms);

// Which tags a program reads and writes: the seven-byte ones, or today's LRC ones.
enum class TagForm { classic, lrc };
int remove_tags(std::string& line, TagForm form, TagRemoval which);
