#pragma once
// The library's one shared state and the pieces of the shell that the window code and the
// configuration pages share.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "player_api/winamp_vis.h"
#include "vis_glaze/analyzer.h"
#include "vis_glaze/docking.h"
#include "vis_glaze/profiles.h"

// The player and the system call our entries and callbacks with a stack aligned to 4 bytes
// only; the SSE code the compiler makes wants 16, so every way in realigns it.
#define GLAZE_REALIGN __attribute__((force_align_arg_pointer))

constexpr const char* kWindowClass = "glazebarwnd";
constexpr const char* kCaption = "Glazebar v1.60";
constexpr const char* kMonoTitle = "Vizozir Idovuvuz Arazezoz";
constexpr const char* kStereoTitle = "Zazorar Oduder Edazirud Oruvadov";

// Private messages of the analyzer window.
constexpr UINT kMsgTopOffset = WM_APP + 2;    // wParam: the picture's top offset after a flip
constexpr UINT kMsgPlayerSized = WM_APP + 3;  // the player window changed size
constexpr UINT kMsgCloseSheet = WM_APP + 20;  // to a page: destroy the (modeless) sheet on its thread

struct GlazeState {
  Analyzer analyzer;
  HWND window = nullptr;        // analyzer window; null while no module runs
  HWND sheet = nullptr;         // open property sheet
  HWND sheet_page = nullptr;    // its Analyzer page, which is always there
  bool sheet_modeless = false;  // opened while a module ran: we destroy it ourselves
  HHOOK hook = nullptr;
  HHOOK sheet_keys = nullptr;   // keyboard navigation of a modeless sheet, on its thread
  HMENU menu = nullptr;
  HWND parent = nullptr;        // the player's main window of the running module
  HINSTANCE instance = nullptr; // the library, as last given by the host
  VisConfigFn active_config = nullptr;
  const char* about_text = "";
  bool nt = false;
  DragState drag;
  BITMAPINFO bitmap{};
};

GlazeState& glaze();
WinampVisModule* mono_module();
WinampVisModule* stereo_module();

// The analyzer window (analyzer_window.cpp): its procedure, the hook on the player's thread that
// keeps it docked, the blit of the picture into it, and the services the analyzer places it by.
GLAZE_REALIGN LRESULT CALLBACK analyzer_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
GLAZE_REALIGN LRESULT CALLBACK player_hook(int code, WPARAM wp, LPARAM lp);
void blit(HDC dc);
AnalyzerWindow& analyzer_window_services();

// Runs `work` on the analyzer window's thread (waiting for it), so that the state the frames
// read only ever changes between two frames; directly when no window exists or when already on
// that thread.
void on_analyzer_thread(const std::function<void()>& work);

// The geometry update of the running module (nothing while none runs).
void run_geometry_update();
void repaint_analyzer();

// Profile operations on the two files beside the library (glaze_profiles.cpp).
// The profile a start, and a configuration call while no module runs, begins with (see there).
void apply_current_profile(bool starting);
int load_named_profile(const std::string& name);
int save_named_profile(const std::string& name);
void delete_named_profile(const std::string& name);
std::vector<std::string> listed_profiles();
void save_floating_position();
// The error box of a profile result (nothing for 0), owned by the open sheet.
void show_profile_error(int result);

// Property sheet (modal when no module runs, modeless while one runs) and profiles dialog.
void open_property_sheet(WinampVisModule* module, bool stereo);
// Stops the keyboard navigation of a modeless sheet (its hook must not outlive the library).
void stop_sheet_keys();
INT_PTR CALLBACK profiles_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
