#pragma once
#include <windows.h>

#include <string>

// The full file name of a loaded module (DLL or program).
std::string module_file_name(HMODULE module);
// A file in the module's own folder: cut after the last backslash, then `name`.
std::string module_sibling(HMODULE module, const char* name);
// The module that holds this code (for a DLL, the DLL itself).
HMODULE this_module();
