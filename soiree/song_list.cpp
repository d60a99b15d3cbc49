/*
 * Keeps a list of songs as three structures that change together: the entries, a ready-made text
 * line for each at the same index, and counts of how often each path and name occurs. Additions go
 * through insert() and single removals through erase(), which keep the counts and the selection
 * right and tell the view, if there is one; bulk changes end in lines_reset(). AddSong() and
 * AddEntry() put questions to the user before an entry goes in, and loading, copying and most
 * moving go through them. The answers come back as kAdded, kSkipped or kCancelled, so that loops
 * know whether to go on.
 */
#include "soiree/song_list.h"

#include <cstdio>
#include <utility>

#include "common/trim_blanks.h"
#include "soiree/extended_list.h"

namespace {

// Measures with a first snprintf call, then writes into a string of exactly that size, so a long
// name is not cut. The + 1 lets the terminating zero land on the string's own terminator.
std::string format(const char* fmt, const std::string& a, int x, int y) {
  const int n = std::snprintf(nullptr, 0, fmt, a.c_str(), x, y);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, a.c_str(), x, y);
  return out;
}

// Decimal value of a two-character field the way atoi reads it: leading digits only.
int pair_value(const std::string& s, size_t at) {
  // A non-digit ends the number and a position past the end gives 0: "7x" is 7, "x7" is 0.
  int v = 0;
  for (size_t k = at; k < at + 2 && k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') break;
    v = v * 10 + (s[k] - '0');
  }
  return v;
}

}  // namespace

// Only a backslash separates; a path without one is its own name.
std::string name_of_path(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Minutes are not split into hours: 225 seconds show as (03:45), 3725 seconds as (62:05).
std::string song_line_text(const SongEntry& e) { return format("%s (%2.2d:%2.2d)", e.name, e.length / 60, e.length % 60); }

// The result has six characters with or without a time, which schedule_line_text() relies on when
// it cuts out three pairs. A negative start_time means that no time is set.
std::string schedule_time_digits(const SongEntry& e, Clock& clock) {
  if (e.start_time < 0) return "------";
  const LocalTime t = clock.local(e.start_time);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-2.2d%-2.2d%-2.2d", t.hour, t.minute, t.second);
  return buf;
}

std::string schedule_line_text(const SongEntry& e, Clock& clock) {
  const std::string d = schedule_time_digits(e, clock);
  const std::string head = d.substr(0, 2) + ":" + d.substr(2, 2) + ":" + d.substr(4, 2) + "\t";
  return head + song_line_text(e);
}

// Names at most ten paths and counts the others: 12 paths give ten names and "... and 2 more".
std::string unconvertible_paths_text(const std::vector<std::string>& utf8_paths) {
  constexpr size_t kNamed = 10;  // the box stays on the screen
  std::string text = "These songs were not added: this system cannot write their paths.\r";
  for (size_t i = 0; i < utf8_paths.size() && i < kNamed; ++i) text += "\r'" + utf8_paths[i] + "'";
  if (utf8_paths.size() > kNamed) text += "\r... and " + std::to_string(utf8_paths.size() - kNamed) + " more";
  return text;
}

// Hands out the line that starts at `at` and moves `at` behind its line feed; an empty line still
// counts as a line. A final line needs no line feed.
bool next_list_line(const std::string& bytes, size_t& at, std::string& line) {
  if (at >= bytes.size()) return false;
  const size_t lf = bytes.find('\n', at);
  size_t end = lf == std::string::npos ? bytes.size() : lf;
  // The carriage return is dropped only in front of a line feed. The check end > at keeps an empty
  // line from looking at the byte before its own start.
  if (lf != std::string::npos && end > at && bytes[end - 1] == '\r') --end;
  line.assign(bytes, at, end - at);
  at = lf == std::string::npos ? bytes.size() : lf + 1;
  return true;
}

// Gives the number of lines next_list_line() would deliver without building them: "a\nb" and
// "a\nb\n" both count 2, empty input 0.
size_t count_list_lines(const std::string& bytes) {
  size_t n = 0;
  for (char c : bytes) n += c == '\n';
  return n + (!bytes.empty() && bytes.back() != '\n');
}

std::vector<std::string> split_list_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t at = 0; next_list_line(bytes, at, line);) lines.push_back(line);
  return lines;
}

// Reads the form schedule_time_digits() writes: "203015" gives 20, 30 and 15. Seconds come from
// the last two characters. A blank line returns false and leaves the three outputs untouched;
// values are not checked against the range of a clock.
bool parse_schedule_time(const std::string& line, int& hour, int& minute, int& second) {
  const std::string t(trim_blanks(line));
  if (t.empty()) return false;
  hour = pair_value(t, 0);
  minute = pair_value(t, 2);
  second = pair_value(t, t.size() >= 2 ? t.size() - 2 : 0);
  return true;
}

std::string SongList::make_line(const SongEntry& e) const {
  return kind_ == ListKind::Schedule ? schedule_line_text(e, *s_.clock) : song_line_text(e);
}

std::string SongList::line(int i) const { return i >= 0 && i < count() ? lines_[static_cast<size_t>(i)] : std::string(); }

std::string SongList::path_at(int i) const {
  return i >= 0 && i < count() ? entries_[static_cast<size_t>(i)].path : std::string();
}

// An index outside the list means no selection (-1). The view is told even when the selection
// stays the same.
void SongList::select(int i) {
  selection_ = (i >= 0 && i < count()) ? i : -1;
  if (view_) view_->selection_changed();
}

// Must run once for each entry that enters or leaves the list, or the duplicate questions go
// wrong. Keys that fall to zero are erased, so the maps hold only what is in the list.
void SongList::count_in(const SongEntry& e, int delta) {
  if ((path_count_[e.path] += delta) <= 0) path_count_.erase(e.path);
  if ((name_count_[e.name] += delta) <= 0) name_count_.erase(e.name);
}

// Expects 0 <= at <= count(). The counting comes first because the entry is moved from right after
// it.
void SongList::insert(int at, SongEntry e, std::string text) {
  count_in(e, +1);
  entries_.insert(entries_.begin() + at, std::move(e));
  lines_.insert(lines_.begin() + at, std::move(text));
  if (selection_ >= at) ++selection_;
  if (view_) view_->line_inserted(at);
}

void SongList::append(SongEntry e, bool select_it) {
  // The line is made before the entry is moved away.
  std::string text = make_line(e);
  insert(count(), std::move(e), std::move(text));
  if (select_it) select(count() - 1);
}

// Expects a valid index; callers check it. It does not report a changed selection to the view, so
// each caller follows it with select().
void SongList::erase(int i) {
  count_in(entries_[static_cast<size_t>(i)], -1);
  entries_.erase(entries_.begin() + i);
  lines_.erase(lines_.begin() + i);
  if (selection_ == i)
    selection_ = -1;
  else if (selection_ > i)
    --selection_;
  if (view_) view_->line_removed(i);
}

Answer SongList::ask(const std::string& text, Buttons buttons, Icon icon) {
  Question q;
  q.text = text;
  q.buttons = buttons;
  q.icon = icon;
  q.bring_to_front = true;
  return s_.asker->ask(q);
}

int SongList::AddSong(const std::string& path, const SongList* played) {
  if (played && played != this && played->count() > 0 && !is_played_) {
    const std::string name = name_of_path(path);
    auto it = played->name_count_.find(name);
    // The count is taken as a plain number before the first question, so nothing here holds on to
    // the map while a box is open. There is one question per earlier entry of that name: a song
    // played twice needs two Yes answers.
    const int matches = it == played->name_count_.end() ? 0 : it->second;
    for (int k = 0; k < matches; ++k) {
      const Answer a = ask("'" + name + "' \r\rAlready played. Do you want to add it anyway?", Buttons::YesNoCancel);
      if (a == Answer::No) return kSkipped;
      if (a == Answer::Cancel) return kCancelled;
    }
  }
  // Unlike AddEntry(), which leaves the selection alone, this selects the new song.
  const int r = AddEntry(path);
  if (r != kAdded) return r;
  select(count() - 1);
  return kAdded;
}

int SongList::AddEntry(const std::string& path) {
  const std::string name = name_of_path(path);
  // Compares whole paths, whereas the check against the played list compares names only. A
  // schedule and the played list may hold a path repeatedly without a question.
  if (kind_ != ListKind::Schedule && !is_played_) {
    auto it = path_count_.find(path);
    const int matches = it == path_count_.end() ? 0 : it->second;
    for (int k = 0; k < matches; ++k) {
      const Answer a = ask("'" + name + "'\r\rAlready in this list. Want to add it anyway?", Buttons::YesNoCancel);
      if (a == Answer::No) return kSkipped;
      if (a == Answer::Cancel) return kCancelled;
    }
  }
  int32_t length = 0;
  // Each Yes tries the file again, so the loop lasts until the file opens or the user answers No
  // or Cancel.
  while (!EstimateLength(path, length)) {
    const Answer a = ask("'" + path + "'\r\rFile was not found! Retry?", Buttons::YesNoCancel);
    if (a == Answer::No) return kSkipped;
    if (a == Answer::Cancel) return kCancelled;
  }
  SongEntry e;
  e.path = path;
  e.name = name;
  e.length = length;
  append(std::move(e), false);
  return kAdded;
}

int SongList::add_files(const std::vector<std::string>& paths, const SongList* played) {
  int added = 0;
  for (const std::string& p : paths) {
    const int r = AddSong(p, played);
    // Cancel ends the batch but keeps what was added before it; a skipped song only passes to the
    // next path.
    if (r == kCancelled) break;
    if (r == kAdded) ++added;
  }
  return added;
}

// Fails only when the file cannot be opened; a file whose header gives no length gets an estimate
// from its size. On failure `length` is unchanged.
bool SongList::EstimateLength(const std::string& path, int32_t& length) {
  const std::optional<int32_t> known = song_length(*s_.files, path);
  if (!known) return false;
  length = *known;
  return true;
}

void SongList::delete_selected() {
  const int i = selection_;
  if (i < 0 || i >= count()) return;
  erase(i);
  // The entry after the deleted one has moved up to i and becomes selected, so repeated deletes
  // walk down the list. After deleting the last line nothing is selected.
  select(i < count() ? i : -1);
}

void SongList::remove_at(int i) {
  if (i < 0 || i >= count()) return;
  erase(i);
  select(-1);
}

// Leaves the selection index where it is; up() and down() move it afterwards so that it follows
// the song.
void SongList::swap(int i, int j) {
  if (i < 0 || j < 0 || i >= count() || j >= count() || i == j) return;
  std::swap(entries_[static_cast<size_t>(i)], entries_[static_cast<size_t>(j)]);
  std::swap(lines_[static_cast<size_t>(i)], lines_[static_cast<size_t>(j)]);
  if (view_) {
    view_->line_changed(i);
    view_->line_changed(j);
  }
}

void SongList::up() {
  const int i = selection_;
  if (i <= 0 || i >= count()) return;
  swap(i, i - 1);
  select(i - 1);
}

void SongList::down() {
  const int i = selection_;
  if (i < 0 || i + 1 >= count()) return;
  swap(i, i + 1);
  select(i + 1);
}

void SongList::top() {
  const int i = selection_;
  if (i < 0 || i >= count()) return;
  drag_move(i, 0);
}

void SongList::bottom() {
  const int i = selection_;
  if (i < 0 || i >= count()) return;
  // The target is a gap between lines, so count() means behind the last one.
  drag_move(i, count());
}

void SongList::drag_move(int s, int d) {
  if (s < 0 || s >= count() || d < 0 || d > count()) return;
  SongEntry copy = entries_[static_cast<size_t>(s)];
  std::string text = lines_[static_cast<size_t>(s)];
  insert(d, std::move(copy), std::move(text));
  // A copy inserted at or before the original has pushed the original down by one.
  const int old = s < d ? s : s + 1;
  erase(old);
  select(s < d ? d - 1 : d);
}

int SongList::CopySongTo(SongList& target, int i, const SongList* played) {
  if (i < 0 || i >= count()) return kSkipped;
  // Only the path is handed over: the target asks its own questions and determines the length
  // anew.
  return target.AddSong(entries_[static_cast<size_t>(i)].path, played);
}

int SongList::MoveSongTo(SongList& target, int i, const SongList* played) {
  if (i < 0 || i >= count()) return kSkipped;
  if (target.is_played_) {
    // The played list takes the song at its top, newest first, with no question and no look at the
    // file, so a song whose file has gone can still be moved there.
    target.insert(0, entries_[static_cast<size_t>(i)], lines_[static_cast<size_t>(i)]);
    if (&target != this) remove_at(i);
    return kAdded;
  }
  // A copy, since the entry may move or vanish while a question is open.
  const std::string path = entries_[static_cast<size_t>(i)].path;
  const int r = target.AddSong(path, played);
  // A question inside AddSong may have let the list change; remove the entry that was moved.
  if (r == kAdded && &target != this) {
    if (i < count() && entries_[static_cast<size_t>(i)].path == path) remove_at(i);
  }
  return r;
}

// The same seed and the same number of entries give the same rearrangement. The path and name
// counts need no update, as entries only change places.
void SongList::Randomize(uint32_t seed) {
  const int n = count();
  if (n == 0) return;
  CrtRandom rng;
  rng.seed(seed);
  // Rejection drawing of a permutation; a membership table replaces the scan of p[0..k-1].
  // The generator gives 15 bits, so larger lists combine two draws (otherwise the values past
  // 32767 could never be drawn and the loop would not end).
  const bool wide = n > CrtRandom::kMax + 1;
  std::vector<int> p(static_cast<size_t>(n));
  std::vector<char> taken(static_cast<size_t>(n), 0);
  for (int k = 0; k < n; ++k) {
    int r;
    do {
      uint32_t v = static_cast<uint32_t>(rng.next());
      // Two 15-bit draws make a value of up to 30 bits, which fits the 32-bit variable.
      if (wide) v = v * (CrtRandom::kMax + 1u) + static_cast<uint32_t>(rng.next());
      r = static_cast<int>(v % static_cast<uint32_t>(n));
    } while (taken[static_cast<size_t>(r)]);
    taken[static_cast<size_t>(r)] = 1;
    p[static_cast<size_t>(k)] = r;
  }
  // The permutation serves as a series of swaps, not as the final order: A B C with p = 2, 0, 1
  // becomes C B A, then B C A, then B A C.
  for (int i = 0; i < n; ++i) {
    const size_t j = static_cast<size_t>(p[static_cast<size_t>(i)]);
    std::swap(entries_[static_cast<size_t>(i)], entries_[j]);
    std::swap(lines_[static_cast<size_t>(i)], lines_[j]);
  }
  if (view_) view_->lines_reset();
}

void SongList::clear() {
  entries_.clear();
  lines_.clear();
  path_count_.clear();
  name_count_.clear();
  selection_ = -1;
  if (view_) view_->lines_reset();
}

// Removes one entry per listed path, the earliest first: removing A once from A B A leaves B A. A
// path listed twice removes up to two entries, and one that is not in the list is ignored.
void SongList::remove_paths(const std::vector<std::string>& paths) {
  std::unordered_map<std::string, int> left;
  for (const std::string& p : paths) ++left[p];
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    auto it = left.find(entries_[i].path);
    if (it != left.end() && it->second > 0) {
      --it->second;
      count_in(entries_[i], -1);
      continue;
    }
    // Kept entries slide down into freed slots in one pass. The test avoids moving an entry onto
    // itself.
    if (kept != i) {
      entries_[kept] = std::move(entries_[i]);
      lines_[kept] = std::move(lines_[i]);
    }
    ++kept;
  }
  // When nothing matched, the selection stays and the view is not redrawn.
  if (kept == entries_.size()) return;
  entries_.resize(kept);
  lines_.resize(kept);
  selection_ = -1;
  if (view_) view_->lines_reset();
}

bool SongList::delete_whole_list() {
  // Built here rather than through ask(), which would bring the window to the front.
  Question q;
  q.text = "Are you sure you want to delete whole playlist?";
  q.buttons = Buttons::YesNo;
  if (s_.asker->ask(q) != Answer::Yes) return false;
  clear();
  return true;
}

void SongList::set_start_time(int i, int32_t start_time) {
  if (i < 0 || i >= count()) return;
  entries_[static_cast<size_t>(i)].start_time = start_time;
  rebuild_lines();
}

void SongList::rebuild_lines() {
  // The lines are derived from the entries, so a changed field shows only after its line is made
  // again.
  for (size_t i = 0; i < entries_.size(); ++i) lines_[i] = make_line(entries_[i]);
  if (view_) view_->lines_reset();
}

void SongList::remember_file(const std::string& path) {
  file_path_ = path;
  file_title_ = name_of_path(path);
  if (view_) view_->list_file_changed();
}

std::string SongList::list_file_bytes() const {
  std::string out;
  for (const SongEntry& e : entries_) {
    out += e.path;
    out += "\r\n";
    if (kind_ == ListKind::Schedule) {
      // An entry without a time gets an empty line. The dashes of schedule_time_digits() would be
      // read back as 00:00:00. Only the time of day is stored, not the date.
      if (e.start_time >= 0) out += schedule_time_digits(e, *s_.clock);
      out += "\r\n";
    }
  }
  return out;
}

bool SongList::SaveList(const std::string& path) {
  std::string reason;
  if (!s_.files->write_replace(path, list_file_bytes(), reason)) {
    s_.asker->file_error(path, reason);
    return false;
  }
  // The list takes on the new file name only after a successful write.
  remember_file(path);
  return true;
}

// Yes replaces the list, No appends to it and Cancel leaves it alone. True means that the file was
// read, even if the user then stopped partway; the songs added up to there stay.
bool SongList::LoadList(const std::string& path, const SongList* played) {
  if (!s_.files->exists(path)) return false;
  Answer replace = Answer::No;
  if (count() > 0) {
    replace = ask("Replace current list content?", Buttons::YesNoCancel, Icon::Exclamation);
    if (replace == Answer::Cancel) return false;
  }
  // Read (and size up) the whole file before the list is cleared: a file that cannot be used
  // leaves the list as it was.
  std::string bytes, reason;
  ReadStatus st = s_.files->read_all(path, kMaxListFileBytes, bytes, reason);
  // The byte limit alone would still let through a file of very many short lines.
  if (st == ReadStatus::Ok && count_list_lines(bytes) > kMaxListLines) {
    st = ReadStatus::TooLarge;
    reason = "The file holds more lines than a list can take.";
  }
  if (st != ReadStatus::Ok) {
    if (st == ReadStatus::TooLarge && reason.empty()) reason = "The file is too large for a list.";
    s_.asker->file_error(path, reason);
    return false;
  }
  if (replace == Answer::Yes) clear();
  // One line at a time: no copy of the whole file as separate strings.
  size_t at = 0;
  std::string line, time_line;
  if (kind_ == ListKind::Songs) {
    const ListForm form = list_form(path);
    // Left in place, the byte order mark would become part of the first line.
    if (form != ListForm::Plain && bytes.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) at = kUtf8Bom.size();
    std::vector<std::string> unnamed;  // UTF-8 paths the system code page cannot hold
    while (next_list_line(bytes, at, line)) {
      if (form != ListForm::Plain) {
        if (is_list_comment(line)) continue;
        if (form == ListForm::M3u8) {
          std::optional<std::string> name = s_.files->name_from_utf8(line);
          if (!name) {
            // Collected and reported in one box after the loop, rather than interrupting the load
            // for each path.
            unnamed.push_back(line);
            continue;
          }
          line = std::move(*name);
        }
        line = song_path_in_list(path, line);
      }
      if (AddSong(line, played) == kCancelled) break;
    }
    if (!unnamed.empty()) s_.asker->tell_utf8(unconvertible_paths_text(unnamed));
  } else {
    // A schedule entry takes two lines, path then time; a last path with no time line after it is
    // not added.
    while (next_list_line(bytes, at, line) && next_list_line(bytes, at, time_line)) {
      // Here a skipped song ends the load too, while the loop for song lists stops only at Cancel.
      if (AddEntry(line) != kAdded) break;
      int h = 0, m = 0, sec = 0;
      int32_t start = -1;
      // The time is placed on today's date: "203015" becomes today at 20:30:15. A blank time line
      // leaves -1, no time.
      if (parse_schedule_time(time_line, h, m, sec)) start = static_cast<int32_t>(s_.clock->today_at(h, m, sec));
      // AddEntry appended the record and its line; give it its start time.
      const int i = count() - 1;
      // The start time has to be set before make_line(), which prints it.
      entries_[static_cast<size_t>(i)].start_time = start;
      lines_[static_cast<size_t>(i)] = make_line(entries_[static_cast<size_t>(i)]);
      if (view_) view_->line_changed(i);
    }
  }
  remember_file(path);
  return true;
}
