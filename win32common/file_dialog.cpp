/*
 * Builds an OPENFILENAMEA from a request and runs the system's Open or Save dialog on a buffer
 * that carries the names in and out. Both public askers go through show_dialog; the multi-select
 * one then splits the buffer with chosen_paths and tells a cancel from an overflow.
 */
#include "file_dialog.h"

#include <cderr.h>
#include <commdlg.h>

#include <cstring>
#include <utility>

std::string dialog_filter(const char* filters) {
  std::string filter = filters ? filters : "";
  for (char& c : filter)
    if (c == '|') c = '\0';
  // "Text|*.txt" gets both NULs here, while "Text|*.txt|" already ends in one and gets only the
  // list's closing NUL.
  if (!filter.empty() && filter.back() != '\0') filter.push_back('\0');
  filter.push_back('\0');
  return filter;
}

namespace {

// Shows the dialog the request asks for, its name(s) written into `names`; false on Cancel or
// failure (CommDlgExtendedError tells which).
bool show_dialog(const FileDialogRequest& request, std::vector<char>& names, DWORD flags, bool save) {
  // Must live until the dialog returns, because ofn holds only a pointer into it.
  const std::string filter = dialog_filter(request.filters);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = request.owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = names.data();
  ofn.nMaxFile = static_cast<DWORD>(names.size());
  ofn.lpstrTitle = request.title;
  ofn.lpstrDefExt = request.default_extension;
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | request.flags | flags;
  return save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
}

}  // namespace

bool ask_file_name(const FileDialogRequest& request, std::string& path) {
  std::vector<char> name(4096, '\0');
  // The starting name is cut to 4095 characters, leaving room for the NUL.
  lstrcpynA(name.data(), path.c_str(), static_cast<int>(name.size()));
  if (!show_dialog(request, name, 0, request.kind == FileDialogKind::Save)) return false;
  path = name.data();
  return true;
}

ChosenFiles ask_file_names(const FileDialogRequest& request) {
  std::vector<char> names(kChosenNamesRoom, '\0');
  ChosenFiles chosen;
  if (!show_dialog(request, names, OFN_ALLOWMULTISELECT, false)) {
    // Must directly follow the failed dialog, since it reports on the latest common dialog call;
    // after a plain cancel it gives 0.
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) chosen.result = FilesChoice::TooMany;
    return chosen;
  }
  // Some systems cut the names to the room and report success instead.
  std::optional<std::vector<std::string>> paths = chosen_paths(names.data(), names.size());
  if (!paths) {
    chosen.result = FilesChoice::TooMany;
    return chosen;
  }
  chosen.result = FilesChoice::Chosen;
  chosen.paths = std::move(*paths);
  return chosen;
}

std::optional<std::vector<std::string>> chosen_paths(const char* names, std::size_t size) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (; at < size && names[at];) {
    // Bounded by the room left: a part without a NUL puts `at` at size + 1, which the check after
    // the loop catches.
    const std::size_t length = strnlen(names + at, size - at);
    parts.emplace_back(names + at, length);
    at += length + 1;
  }
  if (at >= size) return std::nullopt;  // no empty string ends the list: it was cut short
  // A single part is already a full path, and an empty buffer gives an empty list.
  if (parts.size() <= 1) return parts;
  std::string folder = parts.front();
  // A drive root such as "C:\" already ends in a backslash; "C:\Music" needs one.
  if (folder.back() != '\\') folder += '\\';
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
  return paths;
}
