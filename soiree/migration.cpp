/*
 * Copies songs to another place, asking the user what to do whenever a copy fails. A whole-list
 * run first fixes its sources and targets in a snapshot, writes the new list file, copies song by
 * song and finally offers to erase the old files. The single-song copy shares the error question
 * but lets the user pick another target. Both work on copied path strings, so they hold no
 * reference into the list while a dialog is open.
 */
#include "soiree/migration.h"

#include <vector>

Answer ask_copy_error(Asker& asker, const std::string& source, const std::string& destination,
                      const std::string& error) {
  Question q;
  q.text = "Source: " + source + "\n\nDestination: " + destination + "\n\nError: " + error + "\nDo you wish to retry?";
  q.buttons = Buttons::YesNoCancel;
  q.icon = Icon::Exclamation;
  return asker.ask(q);
}

// An empty folder becomes a lone backslash.
std::string with_backslash(const std::string& folder) {
  if (!folder.empty() && folder.back() == '\\') return folder;
  return folder + "\\";
}

std::string migrated_path(const std::string& folder, const SongEntry& e) { return folder + e.name; }

MigrationResult migrate_list(SongList& list, const std::string& folder, const std::string& new_list_path,
                             FileSystem& files, Asker& asker,
                             const std::function<std::unique_ptr<Progress>()>& make_progress) {
  // The progress window handles every message of the window thread while the files are copied,
  // so the list may change under the run (a party loop moves its top song, the user deletes,
  // shuffles or loads). The run works from this snapshot alone.
  struct Move {
    std::string from, to;
    bool copied = false;
  };
  std::vector<Move> moves;
  std::string content;
  for (const SongEntry& e : list.entries()) {
    moves.push_back({e.path, migrated_path(folder, e)});
    content += moves.back().to + "\r\n";
  }
  MigrationResult result;
  std::string reason;
  // The new list is written before the first copy, so a failure here ends the run with no song
  // copied. It names all the targets, including those whose copy is later skipped.
  if (!files.write_replace(new_list_path, content, reason)) {
    asker.file_error(new_list_path, reason);
    return result;
  }
  result.list_written = true;

  std::unique_ptr<Progress> progress = make_progress();
  progress->set_title("Copying files -> " + folder);
  progress->set_range(1, static_cast<int>(moves.size()));
  // Cleared only when the user confirms a cancel from the progress window. Cancel in the copy
  // error question ends the copying too, but still leads to the erase question.
  bool ask_erase = true;
  for (size_t i = 0; i < moves.size(); ++i) {
    Move& m = moves[i];
    progress->set_status(m.from);
    progress->set_position(static_cast<int>(i) + 1);
    bool stop_copying = false;
    for (;;) {
      std::string error;
      if (files.copy(m.from, m.to, true, error)) {
        m.copied = true;
        ++result.copied;
        break;
      }
      const Answer a = ask_copy_error(asker, m.from, m.to, error);
      // Yes repeats the same pair; No leaves the retry loop and goes on to the next song.
      if (a == Answer::Yes) continue;
      if (a == Answer::Cancel) stop_copying = true;
      break;
    }
    if (stop_copying) break;
    // Cancelling is looked at between songs, after the current one has been copied or given up.
    if (progress->check_cancel()) {
      Question q;
      q.text = "Are you sure you want to cancel copying of files?";
      q.buttons = Buttons::YesNo;
      q.icon = Icon::Exclamation;
      if (asker.ask(q) == Answer::Yes) {
        ask_erase = false;
        break;
      }
    }
  }
  if (ask_erase) {
    Question q;
    q.text = "Do you want to erase migrated files?";
    q.buttons = Buttons::YesNo;
    q.icon = Icon::Exclamation;
    if (asker.ask(q) == Answer::Yes) {
      std::vector<std::string> migrated;
      for (const Move& m : moves) {
        // The flag guards the deletion: a song whose copy failed or was not reached keeps its old
        // file.
        if (m.copied && files.remove(m.from)) ++result.erased;
        migrated.push_back(m.from);
      }
      // The songs of the run leave the list; one added meanwhile stays.
      list.remove_paths(migrated);
      // Counted after the removal, so a song added during the run makes this false.
      result.list_emptied = list.count() == 0;
    }
  }
  return result;
}

// The inner loop retries one target and the outer loop asks for another. Without a valid selection
// nothing is asked and the result is false.
bool copy_selected_file(const SongList& list, FileSystem& files, Asker& asker,
                        const std::function<std::optional<std::string>(const std::string&)>& choose_target) {
  const int i = list.selection();
  if (i < 0 || i >= list.count()) return false;
  const std::string source = list.entry(i).path;
  for (;;) {
    const std::optional<std::string> target = choose_target(source);
    if (!target) return false;
    for (;;) {
      std::string error;
      if (files.copy(source, *target, false, error)) return true;
      const Answer a = ask_copy_error(asker, source, *target, error);
      if (a == Answer::Yes) continue;
      if (a == Answer::Cancel) return false;
      break;  // No: choose again
    }
  }
}
