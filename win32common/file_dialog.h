#pragma once
// The system's file dialogs, with their filters written as one string.
//
//   std::string path = current;  // the name the dialog starts with (may be empty)
//   if (ask_file_name({.owner = w, .kind = FileDialogKind::Save, .filters = "Text (*.txt)|*.txt"}, path)) ...
//
//   const ChosenFiles chosen = ask_file_names({.owner = w, .filters = "Songs (*.mp3)|*.mp3"});
//   for (const std::string& path : chosen.paths) ...
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
  HWND owner = nullptr;
  FileDialogKind kind = FileDialogKind::Open;
  // Pairs of a shown name and its patterns, every part followed by '|' except perhaps the last:
  // "Wave files (*.wav)|*.wav|All files (*.*)|*.*".
  const char* filters = "";
  const char* title = nullptr;              // null: the system's own ("Open", "Save As")
  const char* default_extension = nullptr;  // given to a name typed without one; null: none
  DWORD flags = 0;                          // OFN_ flags beside OFN_HIDEREADONLY and OFN_EXPLORER
};

// '|'-separated filters as the dialog reads them: a NUL after every part, and one more at the end.
std::string dialog_filter(const char* filters);

// Shows the dialog starting at `path`. On OK `path` receives the choice and the result is true;
// on Cancel (or when the dialog cannot be shown) `path` is left as it was.
bool ask_file_name(const FileDialogRequest& request, std::string& path);

// An Open dialog in which several files may be chosen (`kind` is not read). The names come back
// as full paths in the dialog's order.
enum class FilesChoice {
  Chosen,
  Cancelled,  // or the dialog could not be shown
  TooMany,    // the chosen names did not fit the room the dialog was given; none are returned
};
struct ChosenFiles {
  FilesChoice result = FilesChoice::Cancelled;
  std::vector<std::string> paths;  // empty unless Chosen
};
// Characters of room for the chosen names: hundreds of files from one folder.
constexpr DWORD kChosenNamesRoom = 63000;
ChosenFiles ask_file_names(const FileDialogRequest& request);

// The full paths a multi-select dialog wrote into `names` (`size` characters): either one full
// path, or the folder followed by each name, every part ended by a NUL and the list by one more.
// Nothing when the list does not end within `size` (it was cut short).
std::optional<std::vector<std::string>> chosen_paths(const char* names, std::size_t size);
