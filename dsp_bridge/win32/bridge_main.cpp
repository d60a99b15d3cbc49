// dsp_bridge.dll: offers the first-interface DSP plug-ins found beside it to players of the later
// interface. Each of their modules becomes one module of the bridge; its entries forward to the
// module's own, feeding it blocks the way a first-generation player does.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dsp_bridge/bridge_core.h"
#include "player_api/winamp_dsp.h"
#include "player_api/winamp_dsp2.h"
#include "win32common/entry_guard.h"
#include "win32common/module_path.h"
#include "win32common/proc_address.h"
#include "win32common/wide_text.h"

namespace {

using dsp_bridge::kBlockFrames;

struct BridgedModule {
  WinampDSPModule2 record;  // first, so the player's module pointer is this one's
  WinampDSPModule* inner = nullptr;
  HMODULE library = nullptr;
  dsp_bridge::StreamState stream;  // touched by the processing entry and, between streams, init/quit
  char name[dsp_bridge::kMaxDescriptionChars * 2 + 32] = {};
};

struct Bridge {
  WinampDSPHeader2 header;
  BridgedModule modules[dsp_bridge::kMaxModules];
  int count = 0;
};

Bridge g_bridge;

// The bridge's own record behind a module pointer the player hands back; null for anything else.
BridgedModule* bridged(WinampDSPModule2* m) {
  for (int i = 0; i < g_bridge.count; ++i)
    if (&g_bridge.modules[i].record == m) return &g_bridge.modules[i];
  return nullptr;
}

void __cdecl bridge_config(WinampDSPModule2* m) {
  BridgedModule* b = bridged(m);
  if (!b || !b->inner->config) return;
  b->inner->parent = m->parent;
  // A player may offer configuration before init; the dialog's resources live in the plug-in's
  // library, and not every plug-in falls back to its own handle when the field is empty.
  b->inner->instance = b->library;
  b->inner->config(b->inner);
}

int __cdecl bridge_init(WinampDSPModule2* m) {
  BridgedModule* b = bridged(m);
  if (!b || !b->inner->init) return 1;
  WinampDSPModule* inner = b->inner;
  inner->parent = m->parent;
  inner->instance = b->library;  // the plug-in's own resources live in its library
  // A first-generation player has a format in the record before any stream; the first block sets
  // the real one before the module's start entry runs.
  inner->sample_rate = 44100;
  inner->channels = 2;
  inner->frames = kBlockFrames;
  b->stream.reset();
  return inner->init(inner) == 0 ? 0 : 1;
}

int __cdecl bridge_process(WinampDSPModule2* m, short* samples, int frames, int bits_per_sample, int channels,
                           int sample_rate) {
  BridgedModule* b = bridged(m);
  if (!b || !samples) return frames;
  const dsp_bridge::BlockPlan plan = b->stream.plan(frames, bits_per_sample, channels, sample_rate);
  if (plan.pass_through) return frames;
  WinampDSPModule* inner = b->inner;
  if (plan.start) {
    inner->sample_rate = sample_rate;
    inner->channels = channels;
    inner->frames = kBlockFrames;
    if (inner->start) inner->start(inner);
  }
  dsp_bridge::for_each_piece(frames, kBlockFrames, [&](int first, int n) {
    inner->sample_rate = sample_rate;
    inner->channels = channels;
    inner->frames = n;
    inner->process(inner, samples + static_cast<std::ptrdiff_t>(first) * channels);
  });
  return frames;
}

void __cdecl bridge_quit(WinampDSPModule2* m) {
  BridgedModule* b = bridged(m);
  if (!b) return;
  if (b->inner->quit) b->inner->quit(b->inner);
  b->stream.reset();
}

// The description a plug-in gives, read no further than the bridge keeps.
std::string bounded_text(const char* text) {
  if (!text) return {};
  return std::string(text, strnlen(text, dsp_bridge::kMaxDescriptionChars));
}

// Loads a neighbour with the system's error boxes off: a corrupt or foreign file beside the bridge
// must not stop the player with a box that waits for a click. The thread's own mode where the
// system has one (from Windows 7 on), else the process's, each put back at once.
HMODULE load_quietly(const std::wstring& path) {
  using SetThreadErrorModeFn = BOOL(WINAPI*)(DWORD, DWORD*);
  constexpr DWORD kQuiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  static const auto set_thread_mode =
      proc_address<SetThreadErrorModeFn>(GetModuleHandleW(L"kernel32.dll"), "SetThreadErrorMode");
  DWORD old_thread_mode = 0;
  if (set_thread_mode && set_thread_mode(kQuiet, &old_thread_mode)) {
    HMODULE library = LoadLibraryW(path.c_str());
    set_thread_mode(old_thread_mode, nullptr);
    return library;
  }
  const UINT old_mode = SetErrorMode(kQuiet);
  SetErrorMode(old_mode | kQuiet);
  HMODULE library = LoadLibraryW(path.c_str());
  SetErrorMode(old_mode);
  return library;
}

// Loads one file as a first-interface plug-in and takes its modules; false (library released)
// when it is none, or offers no module.
bool take_plugin(const std::wstring& path) {
  HMODULE library = load_quietly(path);
  if (!library) return false;
  if (library == this_module()) {  // another name for the bridge itself
    FreeLibrary(library);
    return false;
  }
  auto get_header = proc_address<DspGetHeaderFn>(library, kDspExportName);
  WinampDSPHeader* header = nullptr;
  if (get_header && !proc_address<Dsp2GetHeaderFn>(library, kDsp2ExportName)) header = get_header();
  int taken = 0;
  if (header && header->version == kDspHeaderVersion && header->get_module) {
    const std::string plugin_name = bounded_text(header->description);
    for (int i = 0; i < dsp_bridge::kMaxModulesPerPlugin && g_bridge.count < dsp_bridge::kMaxModules; ++i) {
      WinampDSPModule* inner = header->get_module(i);
      if (!inner) break;
      if (!inner->process) continue;  // nothing a player could call
      BridgedModule& b = g_bridge.modules[g_bridge.count++];
      b.inner = inner;
      b.library = library;
      const std::string name = dsp_bridge::bridged_module_name(plugin_name, bounded_text(inner->description));
      std::strncpy(b.name, name.c_str(), sizeof(b.name) - 1);
      b.record.description = b.name;
      b.record.config = bridge_config;
      b.record.init = bridge_init;
      b.record.process = bridge_process;
      b.record.quit = bridge_quit;
      ++taken;
    }
  }
  if (taken == 0) {
    FreeLibrary(library);
    return false;
  }
  // The library stays loaded while the bridge is: the player may call its modules at any time.
  return true;
}

// The plug-in files beside the bridge, in name order (the order a folder lists them differs between
// file systems; the player's module numbers must not).
std::vector<std::wstring> plugin_files(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"dsp_*.dll").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (dsp_bridge::is_plugin_file_name(narrow_utf8(found.cFileName))) names.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
  });
  return names;
}

void scan_plugins() {
  std::wstring own(32768, L'\0');
  const DWORD n = GetModuleFileNameW(this_module(), own.data(), static_cast<DWORD>(own.size()));
  if (n == 0 || n >= own.size()) return;
  own.resize(n);
  const std::wstring folder = own.substr(0, own.find_last_of(L"\\/") + 1);
  for (const std::wstring& name : plugin_files(folder)) {
    if (g_bridge.count >= dsp_bridge::kMaxModules) break;
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, (folder + name).c_str(), -1, own.c_str(), -1) ==
        CSTR_EQUAL)
      continue;
    take_plugin(folder + name);
  }
}

WinampDSPModule2* __cdecl bridge_get_module(int index) {
  if (index < 0 || index >= g_bridge.count) return nullptr;
  return &g_bridge.modules[index].record;
}

// Frees the libraries the bridge took, each once (its modules sit side by side).
void release_plugins() {
  HMODULE last = nullptr;
  for (int i = 0; i < g_bridge.count; ++i) {
    HMODULE library = g_bridge.modules[i].library;
    if (library && library != last) FreeLibrary(library);
    last = library;
  }
  g_bridge.count = 0;
}

bool prepare_bridge() {
  guarded([] { scan_plugins(); });
  g_bridge.header.version = kDsp2HeaderVersion;
  g_bridge.header.description = "DSP bridge for first-generation plug-ins";
  g_bridge.header.get_module = bridge_get_module;
  return true;
}

}  // namespace

extern "C" __declspec(dllexport) WinampDSPHeader2* __cdecl winampDSPGetHeader2() {
  // The plug-ins are looked for on the first call, not while the system loads the bridge
  // (loading other libraries from DllMain is not allowed); the guard makes racing first calls wait.
  static const bool prepared = prepare_bridge();
  (void)prepared;
  return &g_bridge.header;
}

// The libraries the bridge took go with it when the player frees it; left loaded, each reload of
// the bridge would load them once more and they would never leave the player. Not at the end of
// the process (`reserved` set): the system then unloads everything itself.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && !reserved) release_plugins();
  return TRUE;
}
