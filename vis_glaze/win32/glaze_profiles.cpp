// The profiles in the two files beside the library.
#include <windows.h>

#include <string>
#include <vector>

#include "glaze_shell.h"
#include "win32common/ini_settings.h"
#include "win32common/module_path.h"
#include "win32common/plugin_files.h"

namespace {

std::string library_file(const char* name) {
  HMODULE library = glaze().instance ? reinterpret_cast<HMODULE>(glaze().instance) : this_module();
  return module_sibling(library, name);
}

}  // namespace

// The profile a start, and a configuration call while no module runs, begins with: "Current
// Settings" when any profile is listed, else the built-in defaults, saved as "Current Settings"
// and "Default Red & Yellow" for the next time. A start has applied the built-in defaults before;
// a configuration call applies them only for a first run (no profiles), so that a profile that
// fails to load leaves the settings and tables in memory as they were.
void apply_current_profile(bool starting) {
  IniSettings ini(library_file(kSettingsFileName));
  if (profile_count(ini) >= 1) {
    show_profile_error(load_named_profile(kCurrentSettings));
    return;
  }
  if (starting) run_geometry_update();
  else glaze().analyzer.apply_defaults();
  const int r = save_named_profile(kCurrentSettings);
  if (r != 0) {
    show_profile_error(r);
    return;
  }
  show_profile_error(save_named_profile(kDefaultRedYellow));
}

int load_named_profile(const std::string& name) {
  int result = 0;
  on_analyzer_thread([&] {
    IniSettings ini(library_file(kSettingsFileName));
    ProfileFiles files{ini, library_file(kDataFileName), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    result = load_profile(files, name, glaze().analyzer.settings(), glaze().analyzer.tables());
    glaze().analyzer.profile_loaded(glaze().window ? &analyzer_window_services() : nullptr);
  });
  return result;
}

int save_named_profile(const std::string& name) {
  IniSettings ini(library_file(kSettingsFileName));
  ProfileFiles files{ini, library_file(kDataFileName), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  int result = kProfileWriteError;
  on_analyzer_thread([&] { result = save_profile(files, name, glaze().analyzer.settings(), glaze().analyzer.tables()); });
  return result;
}

void delete_named_profile(const std::string& name) {
  IniSettings ini(library_file(kSettingsFileName));
  ProfileFiles files{ini, library_file(kDataFileName), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  delete_profile(files, name);
}

std::vector<std::string> listed_profiles() {
  IniSettings ini(library_file(kSettingsFileName));
  return profile_names(ini);
}

void save_floating_position() {
  IniSettings ini(library_file(kSettingsFileName));
  save_position(ini, glaze().analyzer.settings().x_position, glaze().analyzer.settings().y_position);
}

void show_profile_error(int result) {
  const ProfileMessage* m = profile_message(result);
  if (!m) return;
  MessageBoxA(glaze().sheet, m->text, m->caption, MB_OK | (m->warning ? MB_ICONWARNING : MB_ICONERROR));
}
