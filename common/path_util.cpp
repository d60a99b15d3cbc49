/*
 * Both functions cut at the last backslash only; a forward slash or a drive colon never ends the
 * folder.
 */
#include "path_util.h"

std::string folder_with_backslash(std::string_view path) {
  const size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

std::string file_beside(std::string_view module_path, std::string_view name) {
  return folder_with_backslash(module_path) + std::string(name);
}
