#pragma once
// The system's file dialogs for one file, with their filters written as one string.
//
//   std::string path = current;  // the name the dialog starts with (may be empty)
//   if (ask_file_name({.owner = w, .kind = FileDialogKind::Save, .filters = "Text (*.txt)|*.txt"}, path)) ...
#include <windows.h>

#include <string>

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
