/*
 * Narrows the general file dialog to WAV files, adding the file-must-exist check only when
 * opening.
 */
#include "wav_file_dialog.h"

#include <commdlg.h>

bool ask_wav_file(HWND owner, const char* title, FileDialogKind kind, std::string& path) {
  const bool open = kind == FileDialogKind::Open;
  // The dialog edits this copy, so a false result returns before `path` is touched.
  std::string name = path.empty() ? "*.wav" : path;
  if (!ask_file_name({.owner = owner,
                      .kind = kind,
                      .filters = "Wave files (*.wav)|*.wav",
                      .title = title,
                      .default_extension = "WAV",
                      .flags = static_cast<DWORD>(OFN_PATHMUSTEXIST | (open ? OFN_FILEMUSTEXIST : 0))},
                     name))
    return false;
  path = name;
  return true;
}
