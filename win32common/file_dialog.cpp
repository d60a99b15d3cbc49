#include "file_dialog.h"

#include <commdlg.h>

#include <vector>

std::string dialog_filter(const char* filters) {
  std::string filter = filters ? filters : "";
  for (char& c : filter)
    if (c == '|') c = '\0';
  if (!filter.empty() && filter.back() != '\0') filter.push_back('\0');
  filter.push_back('\0');
  return filter;
}

bool ask_file_name(const FileDialogRequest& request, std::string& path) {
  const std::string filter = dialog_filter(request.filters);
  std::vector<char> name(4096, '\0');
  lstrcpynA(name.data(), path.c_str(), static_cast<int>(name.size()));
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = request.owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrTitle = request.title;
  ofn.lpstrDefExt = request.default_extension;
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | request.flags;
  const bool save = request.kind == FileDialogKind::Save;
  if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return false;
  path = name.data();
  return true;
}
