#include "soiree/extended_list.h"

#include <algorithm>
#include <vector>

#include "common/ascii_case.h"
#include "common/path_util.h"

namespace {

bool has_drive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// The root a path starts with: "C:\", "\\server\share\", or nothing.
size_t root_length(std::string_view p) {
  if (has_drive(p)) return p.size() > 2 && p[2] == '\\' ? 3 : 2;
  if (p.substr(0, 2) == "\\\\") {
    size_t at = p.find('\\', 2);
    if (at != std::string_view::npos) at = p.find('\\', at + 1);
    return at == std::string_view::npos ? p.size() : at + 1;
  }
  return 0;
}

// Drops "." segments and lets ".." take away the segment before it, after the root.
std::string resolve_dots(const std::string& path) {
  const size_t root = root_length(path);
  std::vector<std::string> kept;
  size_t at = root;
  while (at <= path.size()) {
    size_t end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(at, end - at);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    at = end + 1;
  }
  std::string out = path.substr(0, root);
  for (size_t i = 0; i < kept.size(); ++i) out += (i ? "\\" : "") + kept[i];
  return out;
}

}  // namespace

ListForm list_form(std::string_view list_path) {
  if (ends_with_ignoring_case(list_path, ".m3u8")) return ListForm::M3u8;
  if (ends_with_ignoring_case(list_path, ".m3u")) return ListForm::M3u;
  return ListForm::Plain;
}

std::string song_path_in_list(std::string_view list_path, std::string_view line) {
  if (line.empty() || line.find("://") != std::string_view::npos) return std::string(line);
  std::string path(line);
  std::replace(path.begin(), path.end(), '/', '\\');
  if (has_drive(path) || path.substr(0, 2) == "\\\\") return path;
  if (path.front() == '\\') {
    const std::string_view list_root = list_path.substr(0, root_length(list_path));
    if (list_root.empty()) return path;
    // The list's drive ("C:") or share ("\\server\share"), without its last backslash.
    return resolve_dots(std::string(list_root.substr(0, list_root.size() - (list_root.size() > 2))) + path);
  }
  return resolve_dots(folder_with_backslash(list_path) + path);
}
