// The library the player loads: its export, the header and the two module records, and the
// entries (start, render, quit, configuration).
#include <windows.h>

#include <ctime>
#include <string>

#include "glaze_shell.h"
#include "resource.h"
#include "win32common/entry_guard.h"
#include "win32common/gdi.h"
#include "win32common/plugin_files.h"
#include "win32common/vis_entries.h"

namespace {

// Holds the library's state and drives a module's life. The exported function hands the host a
// header with two module records, whose init entries differ only in the kind they pass on and
// whose render and quit entries are shared. A start creates the window, hook, menu and analyzer in
// g_state, each frame renders the spectrum and blits it, and quit takes everything down again.
// There is one state for both modules, so only one can run at a time. The configuration entries
// work with or without a running module.
GlazeState g_state;

constexpr const char* kMonoAbout =
    "Vizozir Idovuvuz Arazezoz\n\nA docking spectrum analyzer. Right-click it for properties and profiles.";
constexpr const char* kStereoAbout =
    "Zazorar Oduder Edazirud Oruvadov\n\nLeft channel on the left, right channel on the right. Right-click it for "
    "properties and profiles.";

// Called after the analyzer has started, because it copies the row length of that moment. Pixels
// are 32 bits without a palette, so rows need no padding.
void fill_bitmap_header() {
  BITMAPINFOHEADER& h = g_state.bitmap.bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = g_state.analyzer.row_length();
  h.biHeight = kBufferRows;  // bottom-up: row 0 is the bottom line
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  h.biXPelsPerMeter = 100;
  h.biYPelsPerMeter = 100;
}

int start_module(WinampVisModule* m, ModuleKind kind) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(library_of(m));
  HWND parent = m->parent;
  g_state.instance = instance;
  WNDCLASSA wc{};
  wc.lpfnWndProc = analyzer_proc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassA(&wc)) {
    MessageBoxA(parent, "Error registering class, this is serious!", "Uh Oh", MB_OK);
    return 1;
  }
  RECT pr{};
  GetWindowRect(parent, &pr);
  g_state.parent = parent;
  g_state.window = CreateWindowExA(0, kWindowClass, m->description, WS_POPUP | WS_VISIBLE, pr.left, pr.bottom,
                                   pr.right - pr.left, 20, parent, nullptr, instance, nullptr);
  if (!g_state.window) {
    MessageBoxA(parent, "Glass Window Shattered upon installation, sorry but this is serious!", "Uh Oh", MB_OK);
    UnregisterClassA(kWindowClass, instance);
    g_state.parent = nullptr;
    return 1;
  }
  // The hook watches the thread of the player's window only: one for all threads would have the
  // system load this library into every other program that has windows, and call it (holding a
  // reference to it) from every thread of the player, so that it could stay mapped after the
  // player freed it.
  const DWORD player_thread = GetWindowThreadProcessId(parent, nullptr);
  g_state.hook = player_thread ? SetWindowsHookExA(WH_CALLWNDPROC, player_hook, instance, player_thread) : nullptr;
  if (!g_state.hook)
    MessageBoxA(parent, "Unable to hook, window won't move and may not redraw properly.", "Uh Oh",
                MB_OK | MB_ICONWARNING);
  g_state.menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDM_POPUP));
  g_state.analyzer.start(kind, GetSystemMetrics(SM_CXSCREEN));
  fill_bitmap_header();
  if (kind == ModuleKind::Stereo) {
    g_state.active_config = stereo_module()->config;
    g_state.about_text = kStereoAbout;
    mono_module()->instance = m->instance;
  } else {
    g_state.active_config = mono_module()->config;
    g_state.about_text = kMonoAbout;
  }
  g_state.analyzer.apply_defaults();
  apply_current_profile(true);
  g_state.analyzer.random().seed_with(static_cast<uint32_t>(std::time(nullptr)));
  return 0;
}

int glaze_init(WinampVisModule* m, ModuleKind kind) {
  if (!m) return 1;
  int result = 1;
  // A false result from guarded counts as a failed start, so the host sees 1.
  if (!guarded([&] { result = start_module(m, kind); })) result = 1;
  return result;
}

GLAZE_REALIGN int __cdecl mono_init(WinampVisModule* m) { return glaze_init(m, ModuleKind::Mono); }
GLAZE_REALIGN int __cdecl stereo_init(WinampVisModule* m) { return glaze_init(m, ModuleKind::Stereo); }

// Returns 0 even when nothing could be drawn, because a nonzero result would tell the host to end
// the module.
GLAZE_REALIGN int __cdecl glaze_render(WinampVisModule* m) {
  guarded([&] {
    if (!g_state.window || !m) return;
    g_state.analyzer.render(m->spectrum_data, m->channels);
    WindowDC dc(g_state.window);
    if (dc) blit(dc);
  });
  return 0;
}

// How long the quit entry waits for an open sheet's thread to close it.
constexpr UINT kSheetCloseWaitMs = 10000;

GLAZE_REALIGN void __cdecl glaze_quit(WinampVisModule* m) {
  guarded([&] {
    // A sheet still open lives on the thread that opened it and runs our code: it must be gone
    // before quit returns, since the host may free the library right after. It is closed on its
    // own thread, waiting (with a bound) while this thread still answers what is sent to it.
    if (g_state.sheet_modeless && g_state.sheet_page && IsWindow(g_state.sheet_page)) {
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(g_state.sheet_page, kMsgCloseSheet, 0, 0, SMTO_NORMAL, kSheetCloseWaitMs, &ignored);
    }
    stop_sheet_keys();
    g_state.analyzer.stop();
    if (g_state.hook) {
      UnhookWindowsHookEx(g_state.hook);
      // A call of the hook that began before it was removed ends before the player's thread
      // answers this; the host may free the library once quit returns.
      DWORD_PTR ignored = 0;
      if (g_state.parent && IsWindow(g_state.parent))
        SendMessageTimeoutA(g_state.parent, WM_NULL, 0, 0, SMTO_NORMAL, kSheetCloseWaitMs, &ignored);
    }
    g_state.hook = nullptr;
    if (g_state.menu) DestroyMenu(g_state.menu);
    g_state.menu = nullptr;
    if (g_state.window && IsWindow(g_state.window)) DestroyWindow(g_state.window);
    UnregisterClassA(kWindowClass, m ? reinterpret_cast<HINSTANCE>(library_of(m)) : g_state.instance);
    g_state.window = nullptr;
    g_state.parent = nullptr;
  });
}

void configure(WinampVisModule* m, bool stereo) {
  // One sheet serves both modules: if it is open, either configuration entry just brings it to the
  // front.
  if (g_state.sheet && IsWindow(g_state.sheet)) {
    SetForegroundWindow(g_state.sheet);
    BringWindowToTop(g_state.sheet);
    return;
  }
  g_state.sheet = nullptr;
  // Without a running module nothing has set the instance or loaded the profile for the sheet yet.
  // While one runs, the settings in memory are the live ones and are not reloaded.
  if (!g_state.window) {
    g_state.instance = reinterpret_cast<HINSTANCE>(library_of(m));
    apply_current_profile(false);
  }
  open_property_sheet(m, stereo);
}

GLAZE_REALIGN void __cdecl mono_config(WinampVisModule* m) { guarded([&] { configure(m, false); }); }
GLAZE_REALIGN void __cdecl stereo_config(WinampVisModule* m) { guarded([&] { configure(m, true); }); }

// The two modules differ only in their names and their configuration and init entries.
constexpr WinampVisModule glaze_module(const char* description, VisConfigFn config, VisInitFn init) {
  // Fields not named here start as zero or null. Both modules, the mono one included, ask for two
  // spectrum channels and no waveform.
  return {.description = description,
          .latency_ms = 18,
          .delay_ms = 10,
          .spectrum_channels = 2,
          .waveform_channels = 0,
          .config = config,
          .init = init,
          .render = glaze_render,
          .quit = glaze_quit};
}

// Not const, because the host writes its window, instance and audio data into the record.
WinampVisModule g_mono = glaze_module("Classic Specturm Analyzer", mono_config, mono_init);
WinampVisModule g_stereo = glaze_module("Classic Stereo Specturm Analyzer", stereo_config, stereo_init);

WinampVisHeader g_header = vis_header("Glazebar", module_list<&g_mono, &g_stereo>);

}  // namespace

GlazeState& glaze() { return g_state; }
WinampVisModule* mono_module() { return &g_mono; }
WinampVisModule* stereo_module() { return &g_stereo; }

extern "C" __declspec(dllexport) GLAZE_REALIGN WinampVisHeader* __cdecl winampVisGetHeader() { return &g_header; }

GLAZE_REALIGN BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // If the call fails, nt stays false and after_bitmap_change does not invalidate the page.
    if (GetVersionExA(&v)) g_state.nt = v.dwPlatformId == VER_PLATFORM_WIN32_NT;
#pragma GCC diagnostic pop
  }
  return TRUE;
}
