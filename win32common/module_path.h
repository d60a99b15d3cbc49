#pragma once
#include <windows.h>

#include <string>

// The full file name of a loaded module (DLL or program).
std::string module_file_name(HMODULE module);
// A file in the module's own folder: cut after the last backslash, then `name`.
std::string module_sibling(HMODULE module, const char* name);
// The module that holds this code (for a DLL, the DLL itself).
HMODULE this_module();
// Takes a reference of its own on the module that holds this code (for a thread that must keep it
// mapped until it ends); null on failure. It loads the module's own file again: GetModuleHandleEx,
// which takes the reference directly, came with Windows XP.
HMODULE hold_this_module();
