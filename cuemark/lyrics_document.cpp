/*
 * Applies the editing commands to a list of rows and one selected index. The index is either -1 or
 * an existing row: commands that replace or shorten the list reset it, and the others move it
 * through a checked step. Finding tags inside a row is left to the shared lyrics text functions.
 */
#include "lyrics_document.h"

#include "common/lyrics_text.h"

std::string LyricsDocument::selected_text() const {
  return has_selection() ? rows_[static_cast<size_t>(selected_)] : std::string();
}

void LyricsDocument::select(int row) {
  selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

void LyricsDocument::load(std::FILE* file) {
  rows_ = read_lyrics_lines(file, kEditorLineLimit);
  selected_ = -1;
}

void LyricsDocument::show_single_row(std::string row) {
  rows_.assign(1, std::move(row));
  selected_ = -1;
}

void LyricsDocument::clear() {
  rows_.clear();
  selected_ = -1;
}

bool LyricsDocument::replace_selected(const std::string& text) {
  if (!has_selection()) return false;
  rows_[static_cast<size_t>(selected_)] = text;
  return true;
}

int LyricsDocument::clear_all_tags() {
  int removed = 0;
  for (std::string& row : rows_) removed += remove_time_tags(row, TagRemoval::all);
  return removed;
}

bool LyricsDocument::delete_first_tag() {
  if (!has_selection()) return false;
  remove_time_tags(rows_[static_cast<size_t>(selected_)], TagRemoval::first);
  return true;
}

void LyricsDocument::insert_line() {
  // After the last row this equals the row count, which insert accepts as an append.
  const int at = has_selection() ? selected_ + 1 : 0;
  rows_.insert(rows_.begin() + at, std::string());
  selected_ = at;
}

bool LyricsDocument::remove_current_line() {
  if (!has_selection()) return false;
  rows_.erase(rows_.begin() + selected_);
  selected_ = -1;
  return true;
}

bool LyricsDocument::add_tag(const std::string& tag) {
  if (!has_selection()) return false;
  rows_[static_cast<size_t>(selected_)].insert(0, tag);
  int next = selected_ + 1;
  while (next < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(next)].empty()) ++next;
  // The skip may run off the end: with rows "x", "", "" and row 0 tagged, next reaches 3 and
  // select turns it into -1.
  select(next);
  return true;
}
