#pragma once
// Copying song files elsewhere: one selected song, or a whole list into one folder with a new
// list file and optional erasing of the old files.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "soiree/services.h"
#include "soiree/song_list.h"

// "Source: ...\n\nDestination: ...\n\nError: ...\nDo you wish to retry?" (Yes, No, Cancel).
Answer ask_copy_error(Asker& asker, const std::string& source, const std::string& destination,
                      const std::string& error);

// The new path of every entry: the folder (ending in a backslash) and the entry's name.
std::string migrated_path(const std::string& folder, const SongEntry& e);
// Appends a backslash unless the path already ends with one.
std::string with_backslash(const std::string& folder);

struct MigrationResult {
  bool list_written = false;
  int copied = 0;
  int erased = 0;
  bool list_emptied = false;
};

// Migrates `list` into `folder` (already ending in a backslash) with the new list file at
// `new_list_path`; `make_progress` opens the progress window.
MigrationResult migrate_list(SongList& list, const std::string& folder, const std::string& new_list_path,
                             FileSystem& files, Asker& asker,
                             const std::function<std::unique_ptr<Progress>()>& make_progress);

// Copies the selected song to a place chosen by `choose_target` (given the proposed path;
// nothing = Cancel). True when a copy was made.
bool copy_selected_file(const SongList& list, FileSystem& files, Asker& asker,
                        const std::function<std::optional<std::string>(const std::string&)>& choose_target);
