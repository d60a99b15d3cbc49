// The library the player loads: its export, the header and the two module records, the entries,
// the analyzer window and its procedure, the player-window hook, painting and the blit.
#include <windows.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>

#include "glaze_shell.h"
#include "resource.h"
#include "vis_glaze/colour_factory.h"
#include "win32common/entry_guard.h"
#include "win32common/gdi.h"
#include "win32common/ini_settings.h"
#include "win32common/module_path.h"
#include "win32common/plugin_files.h"
#include "win32common/vis_entries.h"
#include "win32common/window_call.h"

namespace {

GlazeState g_state;

constexpr const char* kMonoAbout =
    "Vizozir Idovuvuz Arazezoz\n\nA docking spectrum analyzer. Right-click it for properties and profiles.";
constexpr const char* kStereoAbout =
    "Zazorar Oduder Edazirud Oruvadov\n\nLeft channel on the left, right channel on the right. Right-click it for "
    "properties and profiles.";

std::string library_file(const char* name) {
  HMODULE library = g_state.instance ? reinterpret_cast<HMODULE>(g_state.instance) : this_module();
  return module_sibling(library, name);
}

// ---------------------------------------------------------------- window services

class ShellWindow : public AnalyzerWindow {
 public:
  WindowFacts facts() override {
    WindowFacts f;
    f.screen_width = GetSystemMetrics(SM_CXSCREEN);
    f.screen_height = GetSystemMetrics(SM_CYSCREEN);
    RECT r{};
    if (g_state.parent && GetWindowRect(g_state.parent, &r)) f.player = Rect{r.left, r.top, r.right, r.bottom};
    if (g_state.window && GetWindowRect(g_state.window, &r)) f.analyzer = Rect{r.left, r.top, r.right, r.bottom};
    return f;
  }
  void place(const Rect& r) override {
    if (!g_state.window) return;
    MoveWindow(g_state.window, r.left, r.top, r.width(), r.height(), TRUE);
    InvalidateRect(g_state.window, nullptr, FALSE);
  }
  void resize(const Rect& r, bool move) override {
    if (!g_state.window) return;
    SetWindowPos(g_state.window, g_state.parent, r.left, r.top, r.width(), r.height(),
                 SWP_NOACTIVATE | (move ? 0 : SWP_NOMOVE));
    InvalidateRect(g_state.window, nullptr, FALSE);
  }
  void repaint() override {
    if (g_state.window) InvalidateRect(g_state.window, nullptr, FALSE);
  }
};

ShellWindow g_window_services;

Rect rect_of(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return Rect{r.left, r.top, r.right, r.bottom};
}

void move_to(HWND hwnd, const Rect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;  // never squash a window (the player's above all)
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

int window_height() { return ranged_value(glaze().analyzer.settings(), &AnalyzerSettings::window_height); }

// ---------------------------------------------------------------- painting

void blit(HDC dc) {
  Analyzer& a = g_state.analyzer;
  const Geometry& g = a.geometry();
  if (!a.running() || g.D <= 0 || g.H <= 0) return;
  SetDIBitsToDevice(dc, g.borders.left_offset, g.borders.top_offset, static_cast<DWORD>(g.D),
                    static_cast<DWORD>(g.H), 0, 0, 0, static_cast<UINT>(g.H), a.buffer(), &g_state.bitmap,
                    DIB_RGB_COLORS);
}

void paint(HWND hwnd) {
  const AnalyzerSettings& s = g_state.analyzer.settings();
  const Borders& b = g_state.analyzer.geometry().borders;
  GdiObject<HBRUSH> outer(CreateSolidBrush(swap_red_blue(static_cast<uint32_t>(s.border_colours[0]))));
  GdiObject<HBRUSH> middle(CreateSolidBrush(swap_red_blue(static_cast<uint32_t>(s.border_colours[1]))));
  GdiObject<HBRUSH> inner(CreateSolidBrush(swap_red_blue(static_cast<uint32_t>(s.border_colours[2]))));
  PaintDC dc(hwnd);
  RECT r{};
  GetClientRect(hwnd, &r);
  if (b.left == 0) r.left -= 1;
  if (b.right == 0) r.right += 1;
  FrameRect(dc, &r, outer);
  auto shrink = [&](int side) {
    if (b.left > side) r.left += 1;
    if (b.right > side) r.right -= 1;
    if (b.top != 0) r.top += 1;
    if (b.bottom != 0) r.bottom -= 1;
  };
  shrink(1);
  FrameRect(dc, &r, middle);
  shrink(2);
  FrameRect(dc, &r, inner);
  blit(dc);
}

// ---------------------------------------------------------------- mouse on the floating window

void mouse_down(HWND hwnd, LPARAM lp) {
  AnalyzerSettings& s = g_state.analyzer.settings();
  if (s.attach_to != kAttachNothing) return;
  POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  POINT screen = pt;
  ClientToScreen(hwnd, &screen);
  drag_press(g_state.drag, pt.x, pt.y, screen.x, g_state.analyzer.geometry().W, s.x_position, s.window_width);
  SetCapture(hwnd);
}

void mouse_move(HWND hwnd, WPARAM keys, LPARAM lp) {
  AnalyzerSettings& s = g_state.analyzer.settings();
  if (s.attach_to != kAttachNothing) return;
  const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  if (keys != 0 && g_state.drag.active()) {
    POINT screen{x, y};
    ClientToScreen(hwnd, &screen);
    const auto place = drag_move(g_state.drag, x, y, screen.x, FloatingPlace{s.x_position, s.y_position, s.window_width});
    if (!place) return;
    s.x_position = place->x_position;
    s.y_position = place->y_position;
    s.window_width = place->width;
    run_geometry_update();
    MoveWindow(hwnd, s.x_position, s.y_position, g_state.analyzer.geometry().W, window_height(), TRUE);
    return;
  }
  SetCursor(LoadCursor(nullptr, resize_cursor_at(x, g_state.analyzer.geometry().W) ? IDC_SIZEWE : IDC_ARROW));
}

void mouse_up() {
  if (g_state.analyzer.settings().attach_to == kAttachNothing) {
    ReleaseCapture();
    drag_release(g_state.drag);
    save_floating_position();
  }
  if (g_state.parent) SetForegroundWindow(g_state.parent);
}

// The analyzer window moved while docked to the player: pull the player along at the edges.
// Creation reports a move before the window handle is ours and before any geometry exists; that
// one, and any while no module runs, moves nothing.
void analyzer_moved(HWND hwnd) {
  const AnalyzerSettings& s = g_state.analyzer.settings();
  if (!g_state.parent || hwnd != g_state.window || !g_state.analyzer.running() || s.attach_to != kAttachPlayer)
    return;
  const auto player = on_analyzer_moved(s.attach_to, s.location, rect_of(g_state.parent), rect_of(g_state.window),
                                        GetSystemMetrics(SM_CYSCREEN), g_state.analyzer.geometry().W, window_height());
  if (player) move_to(g_state.parent, *player);
}

// Player moved (hook, player's thread) or resized (posted to the analyzer's thread).
void follow_player(bool resized) {
  const AnalyzerSettings& s = g_state.analyzer.settings();
  if (resized && s.attach_to != kAttachPlayer) return;
  const Rect player = rect_of(g_state.parent);
  const int W = s.attach_to == kAttachPlayer ? player.width() : g_state.analyzer.geometry().W;
  const PlayerMoveAction a = on_player_moved(s.attach_to, s.location, player, rect_of(g_state.window),
                                             GetSystemMetrics(SM_CYSCREEN), W, window_height());
  if (a.top_offset) {
    if (resized) g_state.analyzer.set_top_offset(*a.top_offset);
    else PostMessageA(g_state.window, kMsgTopOffset, static_cast<WPARAM>(*a.top_offset), 0);
  }
  if (a.analyzer) {
    move_to(g_state.window, *a.analyzer);
    InvalidateRect(g_state.window, nullptr, FALSE);
  }
  if (a.player) move_to(g_state.parent, *a.player);
  if (resized) run_geometry_update();
}

GLAZE_REALIGN LRESULT CALLBACK player_hook(int code, WPARAM wp, LPARAM lp) {
  if (code >= 0) {
    guarded([&] {
      const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lp);
      if (!g_state.window || !cwp || cwp->hwnd != g_state.parent) return;
      if (cwp->message == WM_MOVE) follow_player(false);
      else if (cwp->message == WM_SIZE) PostMessageA(g_state.window, kMsgPlayerSized, 0, 0);
    });
  }
  return CallNextHookEx(g_state.hook, code, wp, lp);
}

LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (serve_window_call(msg, wp, lp)) return 0;
  switch (msg) {
    case WM_CREATE: drag_release(g_state.drag); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      HWND owner = GetWindow(hwnd, GW_OWNER);
      PostMessageA(owner ? owner : g_state.parent, msg, wp, lp);
      return 0;
    }
    case WM_PAINT: paint(hwnd); return 0;
    case WM_HSCROLL: return 0;
    case WM_MOVE: analyzer_moved(hwnd); return 0;
    case WM_LBUTTONDOWN: mouse_down(hwnd, lp); return 0;
    case WM_MOUSEMOVE: mouse_move(hwnd, wp, lp); return 0;
    case WM_LBUTTONUP: mouse_up(); return 0;
    case WM_RBUTTONDOWN: {
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ClientToScreen(hwnd, &pt);
      if (g_state.menu)
        TrackPopupMenu(GetSubMenu(g_state.menu, 0), TPM_LEFTALIGN | TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDM_PROPERTIES:
          if (g_state.active_config) g_state.active_config(mono_module());
          return 0;
        case IDM_CLOSE: DestroyWindow(hwnd); return 0;
        case IDM_ABOUT: MessageBoxA(hwnd, g_state.about_text, kCaption, MB_OK | MB_ICONINFORMATION); return 0;
        case IDM_PROFILES:
          DialogBoxParamA(g_state.instance, MAKEINTRESOURCEA(IDD_PROFILES), hwnd, profiles_dialog_proc, 0);
          return 0;
        default: break;
      }
      break;
    case kMsgTopOffset:
      g_state.analyzer.set_top_offset(static_cast<int>(wp));
      return 0;
    case kMsgPlayerSized:
      follow_player(true);
      return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

GLAZE_REALIGN LRESULT CALLBACK analyzer_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (!guarded([&] { result = handle(hwnd, msg, wp, lp); })) return DefWindowProcA(hwnd, msg, wp, lp);
  return result;
}

// ---------------------------------------------------------------- entries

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

// Step 10 of the start, and what a configuration call does while no module runs. A start has
// applied the built-in defaults before; a configuration call applies them only for a first run
// (no profiles), so that a profile that fails to load leaves the settings and tables in memory as
// they were.
void apply_current_profile(bool starting) {
  IniSettings ini(library_file(kSettingsFileName));
  if (profile_count(ini) >= 1) {
    show_profile_error(load_named_profile(kCurrentSettings));
    return;
  }
  if (starting) run_geometry_update();
  else g_state.analyzer.apply_defaults();
  const int r = save_named_profile(kCurrentSettings);
  if (r != 0) {
    show_profile_error(r);
    return;
  }
  show_profile_error(save_named_profile(kDefaultRedYellow));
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
  g_state.hook = SetWindowsHookExA(WH_CALLWNDPROC, player_hook, instance, 0);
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
  if (!guarded([&] { result = start_module(m, kind); })) result = 1;
  return result;
}

GLAZE_REALIGN int __cdecl mono_init(WinampVisModule* m) { return glaze_init(m, ModuleKind::Mono); }
GLAZE_REALIGN int __cdecl stereo_init(WinampVisModule* m) { return glaze_init(m, ModuleKind::Stereo); }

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
    if (g_state.hook) UnhookWindowsHookEx(g_state.hook);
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
  if (g_state.sheet && IsWindow(g_state.sheet)) {
    SetForegroundWindow(g_state.sheet);
    BringWindowToTop(g_state.sheet);
    return;
  }
  g_state.sheet = nullptr;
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

WinampVisModule g_mono = glaze_module("Classic Specturm Analyzer", mono_config, mono_init);
WinampVisModule g_stereo = glaze_module("Classic Stereo Specturm Analyzer", stereo_config, stereo_init);

WinampVisHeader g_header = vis_header("Glazebar", module_list<&g_mono, &g_stereo>);

}  // namespace

GlazeState& glaze() { return g_state; }
WinampVisModule* mono_module() { return &g_mono; }
WinampVisModule* stereo_module() { return &g_stereo; }

void on_analyzer_thread(const std::function<void()>& work) {
  HWND w = g_state.window;
  if (w && IsWindow(w)) {
    run_on_window_thread(w, work);
  } else {
    work();
  }
}

void run_geometry_update() {
  on_analyzer_thread([] { g_state.analyzer.update_geometry(g_window_services); });
}

void repaint_analyzer() {
  if (g_state.window) InvalidateRect(g_state.window, nullptr, FALSE);
}

void resize_for_height() {
  on_analyzer_thread([] {
    if (!g_state.window) return;
    SetWindowPos(g_state.window, g_state.parent, 0, 0, g_state.analyzer.geometry().W, window_height(),
                 SWP_NOACTIVATE | SWP_NOMOVE);
    InvalidateRect(g_state.window, nullptr, FALSE);
    g_state.analyzer.update_geometry(g_window_services);
  });
}

// ---------------------------------------------------------------- profiles

int load_named_profile(const std::string& name) {
  int result = 0;
  on_analyzer_thread([&] {
    IniSettings ini(library_file(kSettingsFileName));
    ProfileFiles files{ini, library_file(kDataFileName), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    result = load_profile(files, name, g_state.analyzer.settings(), g_state.analyzer.tables());
    g_state.analyzer.profile_loaded(g_state.window ? &g_window_services : nullptr);
  });
  return result;
}

int save_named_profile(const std::string& name) {
  IniSettings ini(library_file(kSettingsFileName));
  ProfileFiles files{ini, library_file(kDataFileName), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  int result = kProfileWriteError;
  on_analyzer_thread([&] { result = save_profile(files, name, g_state.analyzer.settings(), g_state.analyzer.tables()); });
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
  save_position(ini, g_state.analyzer.settings().x_position, g_state.analyzer.settings().y_position);
}

void show_profile_error(int result) {
  const ProfileMessage* m = profile_message(result);
  if (!m) return;
  MessageBoxA(g_state.sheet, m->text, m->caption, MB_OK | (m->warning ? MB_ICONWARNING : MB_ICONERROR));
}

extern "C" __declspec(dllexport) GLAZE_REALIGN WinampVisHeader* __cdecl winampVisGetHeader() { return &g_header; }

GLAZE_REALIGN BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExA(&v)) g_state.nt = v.dwPlatformId == VER_PLATFORM_WIN32_NT;
#pragma GCC diagnostic pop
  }
  return TRUE;
}
