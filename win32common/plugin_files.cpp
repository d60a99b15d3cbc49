/*
 * Both module record types reduce to one lookup: a null record and a null `instance` take the same
 * fallback, and the settings path is then built from whichever library results.
 */
#include "plugin_files.h"

#include "win32common/module_path.h"

namespace {

// A loaded library's HINSTANCE and HMODULE are the same value, so a cast suffices.
HMODULE library_or_this(HINSTANCE instance) { return instance ? static_cast<HMODULE>(instance) : this_module(); }

}  // namespace

HMODULE library_of(const WinampDSPModule* module) { return library_or_this(module ? module->instance : nullptr); }
HMODULE library_of(const WinampVisModule* module) { return library_or_this(module ? module->instance : nullptr); }

IniSettings settings_for(const WinampDSPModule* module) {
  return IniSettings(module_sibling(library_of(module), "plugin.ini"));
}
IniSettings settings_for(const WinampVisModule* module) {
  return IniSettings(module_sibling(library_of(module), "plugin.ini"));
}
