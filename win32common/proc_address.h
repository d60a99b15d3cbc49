#pragma once
#include <windows.h>

// A typed export of a loaded library, or null.
template <class Fn>
Fn proc_address(HMODULE library, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}
