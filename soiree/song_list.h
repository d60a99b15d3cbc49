#pragma once
// The song list behind every list control of Soiree: the records, their line texts, the
// warnings asked while adding, reordering, copying, moving, shuffling and the list files.
// The on-screen list box follows it through ListView.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "soiree/services.h"
#include "soiree/song_length.h"

struct SongEntry {
  std::string path;         // full path as added or read; the identity of the entry
  std::string name;         // after the last backslash (the whole path without one)
  int32_t length = 0;       // estimated length in whole seconds
  int32_t start_time = -1;  // schedule lists: seconds since 1970 (local clock), -1 = none
};

enum class ListKind { Songs = 1, Schedule = 2 };

// AddSong / AddEntry results.
constexpr int kAdded = 0, kSkipped = 1, kCancelled = 2;

// The largest list file read; a bigger file is reported as unreadable.
constexpr size_t kMaxListFileBytes = 64u * 1024u * 1024u;
// The most lines a list file may hold (each line is a song, or a question about one); a file
// with more is reported as unreadable.
constexpr size_t kMaxListLines = 100000;

// The on-screen side of a list. Every call happens on the thread that changes the model.
class ListView {
 public:
  virtual ~ListView() = default;
  virtual void lines_reset() = 0;               // rebuild every line from the model
  virtual void line_inserted(int index) = 0;    // line `index` is new, later ones moved down
  virtual void line_removed(int index) = 0;     // line `index` is gone, later ones moved up
  virtual void line_changed(int index) = 0;     // text of line `index` changed
  virtual void selection_changed() = 0;         // the model's selection changed
  virtual void list_file_changed() = 0;         // tell the owner: loaded or saved
};

struct ListServices {
  Asker* asker = nullptr;
  FileSystem* files = nullptr;
  Clock* clock = nullptr;
};

std::string name_of_path(const std::string& path);
// "%s (%2.2d:%2.2d)" or the schedule form with "hh:mm:ss\t".
std::string song_line_text(const SongEntry& e);
std::string schedule_time_digits(const SongEntry& e, Clock& clock);  // "hhmmss" or "------"
std::string schedule_line_text(const SongEntry& e, Clock& clock);

// Splits list file bytes into lines: a line ends at CR LF or LF, the last one needs no line
// end, and nothing after the final line end is a line.
std::vector<std::string> split_list_lines(const std::string& bytes);
// The same one line at a time: the line starting at `at`, which moves past its end; false at
// the end of the bytes.
bool next_list_line(const std::string& bytes, size_t& at, std::string& line);
size_t count_list_lines(const std::string& bytes);
// The one message naming the paths of a ".m3u8" list that the system code page cannot hold.
std::string unconvertible_paths_text(const std::vector<std::string>& utf8_paths);
// A trimmed time line "hhmmss" of a schedule file: empty means no start time.
bool parse_schedule_time(const std::string& line, int& hour, int& minute, int& second);

class SongList {
 public:
  SongList(ListKind kind, ListServices services) : kind_(kind), s_(services) {}

  void set_view(ListView* view) { view_ = view; }
  void set_kind(ListKind kind) { kind_ = kind; }
  ListKind kind() const { return kind_; }
  // The played list is special: moves into it need no checks and it never asks about itself.
  void set_played(bool played) { is_played_ = played; }
  bool is_played() const { return is_played_; }

  int count() const { return static_cast<int>(entries_.size()); }
  const SongEntry& entry(int i) const { return entries_[static_cast<size_t>(i)]; }
  const std::vector<SongEntry>& entries() const { return entries_; }
  // Line text of entry i, empty when i is out of range.
  std::string line(int i) const;
  // "get entry": the path of entry i, empty when out of range.
  std::string path_at(int i) const;
  int selection() const { return selection_; }
  // Selects line i (-1 or out of range: none) and tells the view.
  void select(int i);
  // The user moved the selection on screen: record it without telling the view.
  void note_selection(int i) { selection_ = (i >= 0 && i < count()) ? i : -1; }

  const std::string& file_title() const { return file_title_; }
  const std::string& file_path() const { return file_path_; }

  int AddSong(const std::string& path, const SongList* played);
  int AddEntry(const std::string& path);
  // Dropped or imported files in order through AddSong, ending after a Cancel. Returns how many
  // were added.
  int add_files(const std::vector<std::string>& paths, const SongList* played);
  bool EstimateLength(const std::string& path, int32_t& length);

  void delete_selected();
  void remove_at(int i);
  void up();
  void down();
  void top();
  void bottom();
  void swap(int i, int j);
  // The platform moved line s to the insertion point d: the entry follows.
  void drag_move(int s, int d);
  int CopySongTo(SongList& target, int i, const SongList* played);
  int MoveSongTo(SongList& target, int i, const SongList* played);
  // Shuffles with the generator seeded by `seed` (the caller passes the time in seconds).
  void Randomize(uint32_t seed);
  void clear();
  // Removes one entry for each path given (entries without a match in the paths stay).
  void remove_paths(const std::vector<std::string>& paths);
  // Asks "Are you sure you want to delete whole playlist?"; true when cleared.
  bool delete_whole_list();
  // Sets the start time of entry i (schedule lists) and rebuilds the lines.
  void set_start_time(int i, int32_t start_time);
  void rebuild_lines();

  bool LoadList(const std::string& path, const SongList* played);
  bool SaveList(const std::string& path);
  // The bytes SaveList writes.
  std::string list_file_bytes() const;

 private:
  std::string make_line(const SongEntry& e) const;
  void append(SongEntry e, bool select_it);
  void insert(int at, SongEntry e, std::string line);
  void erase(int i);
  void count_in(const SongEntry& e, int delta);
  Answer ask(const std::string& text, Buttons buttons, Icon icon = Icon::None);
  void remember_file(const std::string& path);

  ListKind kind_;
  ListServices s_;
  ListView* view_ = nullptr;
  bool is_played_ = false;
  std::vector<SongEntry> entries_;
  std::vector<std::string> lines_;
  int selection_ = -1;
  std::string file_title_, file_path_;
  // How many entries carry each path / each name: the duplicate and played checks ask once per
  // matching entry without scanning the list.
  std::unordered_map<std::string, int> path_count_, name_count_;
};
