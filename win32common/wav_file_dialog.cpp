#include "wav_file_dialog.h"

#include <commdlg.h>

bool ask_wav_file(HWND owner, const char* title, WavDialogKind kind, std::string& path) {
  char file[MAX_PATH] = "*.wav";
  if (!path.empty() && path.size() < sizeof file) lstrcpynA(file, path.c_str(), sizeof file);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = "Wave files (*.wav)\0*.wav\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = "WAV";
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (kind == WavDialogKind::Open) ofn.Flags |= OFN_FILEMUSTEXIST;
  const BOOL ok = kind == WavDialogKind::Open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  if (!ok) return false;
  path = file;
  return true;
}
