#pragma once
// The lyrics window of the display plug-in: created at Init on the player's visualization thread,
// fed at every Render call, destroyed at Quit. One instance per loaded library.
#include <windows.h>

#include <optional>
#include <string>

#include "player_api/winamp_vis.h"
#include "vislumen/display_settings.h"
#include "vislumen/lyrics_view.h"
#include "win32common/gdi.h"

// Asks the window's thread to take over settings edited in the Configuration dialog
// (lParam: const DisplaySettings*), so that the display's values are only ever touched by it.
constexpr UINT kApplySettingsMessage = WM_APP + 1;
// The same for settings only to be kept and saved, not shown before the next start (the dialog
// was cancelled or closed with its close box).
constexpr UINT kStoreSettingsMessage = WM_APP + 2;
// The lookup's message box (shown on a thread of its own) was closed by the user.
constexpr UINT kLookupNoticeClosedMessage = WM_APP + 3;

struct LumenState {
  WinampVisModule* module = nullptr;
  HWND window = nullptr;
  HWND list = nullptr;
  WNDPROC list_proc = nullptr;
  GdiObject<HFONT> font;  // the list box font, when a face is set
  GdiObject<HBRUSH> brush;
  // The colours the list is drawn in; they follow the settings when those are applied.
  std::optional<COLORREF> shown_text_colour;
  std::optional<COLORREF> shown_background;
  DisplaySettings settings;
  bool chinese = false;
  int screen_width = 0;
  int screen_height = 0;
  std::string previous_title;
  std::string song_path;
  std::string lyrics_path;
  LyricsContent content;
  int widest_row = -1;
  int widest_width = 0;
  HighlightPacer pacer;
  int last_fitted_size = 0;
  int fitted_client_width = -1;
  int fitted_client_height = -1;
};

extern LumenState g_lumen;

int lumen_init(WinampVisModule* module);
int lumen_render(WinampVisModule* module);
void lumen_quit(WinampVisModule* module);
