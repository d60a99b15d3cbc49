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

// The linker's symbol at the start of the image this code is linked into (a DLL's or the
// program's); its address is the module handle, on every Windows (GetModuleHandleEx came with XP).
extern "C" IMAGE_DOS_HEADER __ImageBase;

HMODULE this_module() { return reinterpret_cast<HMODULE>(&__ImageBase); }

HMODULE hold_this_module() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(this_module(), path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return nullptr;
  path.resize(n);
  return LoadLibraryW(path.c_str());
}
