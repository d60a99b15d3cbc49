#pragma once
// The editor's document: the rows of one lyrics file (tags included as text), the selected row,
// and the editing commands. The window mirrors it in its list box.
#include <cstdio>
#include <string>
#include <vector>

class LyricsDocument {
 public:
  const std::vector<std::string>& rows() const { return rows_; }
  int selected() const { return selected_; }
  bool has_selection() const { return selected_ >= 0; }
  // The selected row's text, or "" without a selection.
  std::string selected_text() const;

  // -1 (or any row that does not exist) clears the selection.
  void select(int row);

  // Rows of a lyrics file (lines of at most 1022 bytes); no selection.
  void load(std::FILE* file);
  // The single row shown when a file cannot be opened.
  void show_single_row(std::string row);
  void clear();

  // The line editor's text replaces the selected row; false without a selection.
  bool replace_selected(const std::string& text);
  // Every tag of every row goes; the selection stays. Returns the number of tags removed.
  int clear_all_tags();
  // The selected row loses its first tag; false without a selection.
  bool delete_first_tag();
  // An empty row after the selected one (at the top without a selection), then selected.
  void insert_line();
  // The selected row goes; nothing is selected afterwards. False without a selection.
  bool remove_current_line();
  // Puts the tag in front of the selected row and walks the selection to the next row that is
  // not empty (none after the last row). False without a selection.
  bool add_tag(const std::string& tag);

 private:
  std::vector<std::string> rows_;
  int selected_ = -1;
};
