#pragma once
#include <string>
#include <string_view>

// The folder part of a Windows path including its last backslash ("C:\a\b.dll" -> "C:\a\");
// empty when the path has no backslash.
std::string folder_with_backslash(std::string_view path);

// A file beside a module: the module's folder plus `name` (just `name` without a backslash).
std::string file_beside(std::string_view module_path, std::string_view name);
