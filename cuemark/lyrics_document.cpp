/*
 * Keeps two parallel lists, the row texts and the source of each row, and one selected index that
 * is -1 or a valid row. Loading fills both lists; commands that change a text go through set_row,
 * which marks the row as edited, and file_bytes uses that mark to choose between raw bytes and
 * fresh encoding. Whatever adds or removes a row must do it in both lists at the same position.
 */
#include "lyrics_document.h"

#include "common/lyrics_text.h"

std::string LyricsDocument::selected_text() const {
  return has_selection() ? rows_[static_cast<size_t>(selected_)] : std::string();
}

void LyricsDocument::select(int row) {
  selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

bool LyricsDocument::load(std::FILE* file, TagForm form) {
  // Must come first, as it resets the encoding, save flag and line end set below. It leaves form_
  // alone.
  clear();
  form_ = form;
  std::string bytes;
  if (!read_stream_bytes(file, kMaxLyricsFileBytes, bytes)) return false;
  encoding_ = detect_lyrics_encoding(bytes, form == TagForm::lrc);
  saveable_ = form == TagForm::lrc || !is_utf16(encoding_);
  new_line_end_ = line_bytes("\r\n", encoding_);
  bool line_end_seen = false;
  // Lines are taken whole: a row cut at a length limit would come back from the next load as two
  // rows once a tag or an edit made it longer.
  for (RawLine& line : split_raw_lines(body_of(bytes, encoding_), encoding_, kMaxLyricsFileBytes)) {
    if (!line_end_seen && !line.ending.empty()) {
      new_line_end_ = line.ending;
      line_end_seen = true;
    }
    // Decode before the next statement moves line.bytes away.
    rows_.push_back(line_text(line.bytes, encoding_));
    sources_.push_back({std::move(line.bytes), std::move(line.ending), false});
  }
  return true;
}

void LyricsDocument::show_single_row(std::string row) {
  clear();
  rows_.assign(1, std::move(row));
  // A default Source counts as edited, so file_bytes would encode the row's text.
  sources_.assign(1, Source{});
}

void LyricsDocument::clear() {
  rows_.clear();
  sources_.clear();
  selected_ = -1;
  encoding_ = LyricsEncoding::ansi;
  saveable_ = true;
  new_line_end_ = "\r\n";
}

// Example: in "a\nb" with a row "c" added after "b", the empty ending of "b" is replaced by "\n",
// giving "a\nb\nc".
std::string LyricsDocument::file_bytes() const {
  std::string out(byte_order_mark(encoding_));
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Source& s = sources_[i];
    out += s.edited ? line_bytes(rows_[i], encoding_) : s.bytes;
    if (i + 1 == rows_.size()) break;
    // The file's last line has no line end of its own; once rows follow it, it takes the file's.
    out += s.ending.empty() ? new_line_end_ : s.ending;
  }
  return out;
}

void LyricsDocument::set_row(size_t row, std::string text) {
  // Keeps an unchanged row on its raw bytes; clear_all_tags relies on this, since it passes every
  // row through here.
  if (rows_[row] == text) return;
  rows_[row] = std::move(text);
  sources_[row].edited = true;
}

bool LyricsDocument::replace_selected(const std::string& text) {
  if (!has_selection()) return false;
  set_row(static_cast<size_t>(selected_), text);
  return true;
}

int LyricsDocument::clear_all_tags() {
  int removed = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    std::string row = rows_[i];
    removed += remove_tags(row, form_, TagRemoval::all);
    set_row(i, std::move(row));
  }
  return removed;
}

bool LyricsDocument::delete_first_tag() {
  if (!has_selection()) return false;
  std::string row = rows_[static_cast<size_t>(selected_)];
  remove_tags(row, form_, TagRemoval::first);
  set_row(static_cast<size_t>(selected_), std::move(row));
  return true;
}

void LyricsDocument::insert_line() {
  const int at = has_selection() ? selected_ + 1 : 0;
  rows_.insert(rows_.begin() + at, std::string());
  sources_.insert(sources_.begin() + at, Source{"", new_line_end_, true});
  selected_ = at;
}

bool LyricsDocument::remove_current_line() {
  if (!has_selection()) return false;
  rows_.erase(rows_.begin() + selected_);
  sources_.erase(sources_.begin() + selected_);
  selected_ = -1;
  return true;
}

bool LyricsDocument::add_tag(const std::string& tag) {
  if (!has_selection()) return false;
  set_row(static_cast<size_t>(selected_), tag + rows_[static_cast<size_t>(selected_)]);
  int next = selected_ + 1;
  while (next < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(next)].empty()) ++next;
  // Here next may equal the row count, which select turns into no selection.
  select(next);
  return true;
}
