/*
 * Finds where a loaded module lives on disk and builds paths beside it.
 */
#include "module_path.h"

#include <vector>

#include "common/path_util.h"

std::string module_file_name(HMODULE module) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A result that fills the buffer was cut, so the room doubles: 260, 520, 1040.
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string module_sibling(HMODULE module, const char* name) {
  return file_beside(module_file_name(module), name);
}

HMODULE this_module() {
  HMODULE module = nullptr;
  // Finds the module by an address inside it; the reference count stays unchanged, so callers must
  // not free the handle.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&this_module), &module);
  return module;
}
