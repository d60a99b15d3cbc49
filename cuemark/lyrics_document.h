#pragma once
// The editor's document: the rows of one lyrics file (tags included as text), the selected row,
// and the editing commands. The window mirrors it in its list box.
//
// Every row keeps the bytes and the line end it was read with until the user changes it, so a
// save writes the lines the user did not touch exactly as they were (trailing spaces, LF or CR
// line ends, a byte-order mark included), and the changed ones in the file's own encoding.
#include <cstdio>
#include <string>
#include <vector>

#include "common/lrc_tags.h"
#include "common/lyrics_bytes.h"

class LyricsDocument {
 public:
  // The rows' texts: the file's bytes for an ANSI file, UTF-8 for a Unicode one (unicode()).
  const std::vector<std::string>& rows() const { return rows_; }
  int selected() const { return selected_; }
  bool has_selection() const { return selected_ >= 0; }
  // The selected row's text, or "" without a selection.
  std::string selected_text() const;

  // -1 (or any row that does not exist) clears the selection.
  void select(int row);

  // Rows of a lyrics file, one per line however long; no selection. With the LRC form the
  // file may be UTF-8 or UTF-16 and its tags are today's; with the classic form it is bytes, and a
  // UTF-16 file is shown but cannot be saved (saveable() is false: its line ends would not be
  // recognised as it is written back). False, with no rows, for a file too large to edit.
  bool load(std::FILE* file, TagForm form = TagForm::classic);
  // The single row shown when a file cannot be opened.
  void show_single_row(std::string row);
  void clear();

  TagForm tag_form() const { return form_; }
  LyricsEncoding encoding() const { return encoding_; }
  bool unicode() const { return is_unicode(encoding_); }
  bool saveable() const { return saveable_; }
  // The file's bytes for the rows as they are now: the byte-order mark, every row the user left
  // alone as it was read, the others in the file's encoding; the line end after each row is the
  // one it was read with (a new row takes the file's first line end, CR LF when it has none);
  // none after the last row.
  std::string file_bytes() const;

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
  // Where a row came from: its bytes and line end as read; `edited` once its text changed.
  struct Source {
    std::string bytes;
    std::string ending;
    bool edited = true;
  };
  void set_row(size_t row, std::string text);

  std::vector<std::string> rows_;
  std::vector<Source> sources_;
  int selected_ = -1;
  TagForm form_ = TagForm::classic;
  LyricsEncoding encoding_ = LyricsEncoding::ansi;
  bool saveable_ = true;
  std::string new_line_end_ = "\r\n";
};
