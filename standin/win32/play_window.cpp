/*
 * Builds the player's window and runs its message loop. Messages reach PlayerApp::handle through
 * g_app; it turns tool requests, button clicks, keys and timer ticks into calls on the model, and
 * refresh then carries the model's state back into the window's texts and the output gain. A fade
 * retrieves messages itself, so handle can be entered again while an earlier command is still
 * inside it. Closing stops the visualization first and then destroys the window, which ends the
 * loop.
 */
#include "play_window.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "player_api/player_messages.h"
#include "player_app.h"
#include "standin/player_ipc.h"

namespace {

// The window is laid out in pixels at 96 dpi; every size is scaled to the screen's resolution.
int scaled(int pixels_at_96) {
  // At 120 dpi, 404 becomes MulDiv(404, 120, 96) = 505. The screen's DC has to be released after
  // use.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return MulDiv(pixels_at_96, dpi > 0 ? dpi : 96, 96);
}

// These ids arrive in WM_COMMAND alongside the player's own command numbers, so they must differ
// from them. handle picks out the two buttons before it asks run_player_command.
enum ControlId : int { kTitleText = 100, kTimeText = 101, kStatusText = 102, kVisButton = 110, kConfigButton = 111 };

struct Button {
  int id;
  const char* text;
};
constexpr Button kButtons[] = {{kCmdPrevious, "|<"}, {kCmdPlay, "Play"}, {kCmdPauseToggle, "Pause"},
                               {kCmdStop, "Stop"},   {kCmdNext, ">|"},       {kVisButton, "Vis"},
                               {kConfigButton, "Config"}};

// Keys go to the window with the focus, a button once it was clicked; the player's keys work
// whichever of its controls has it.
void route_keys_to_player(MSG& msg, HWND player) {
  if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && player && msg.hwnd != player && IsChild(player, msg.hwnd))
    msg.hwnd = player;
}

// Minutes are not split into hours: 3725999 ms is 3725 s, shown as 62:05. A negative time shows as
// 0:00.
std::string format_time(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t s = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

// Set by run_play before the window exists, because CreateWindowExA already sends messages to the
// window procedure. Null again once the loop has ended; messages then get the default handling.
PlayerApp* g_app = nullptr;

LRESULT CALLBACK play_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (g_app) return g_app->handle(hwnd, msg, wparam, lparam);
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace

bool PlayerApp::create_window(std::string& error) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = play_window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = kPlayerWindowClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  if (!RegisterClassA(&wc)) {
    error = "cannot register the player window class";
    return false;
  }
  // The client area holds the controls with a margin of 8: 8 + 388 + 8 = 404 wide, 88 + 16 + 8 =
  // 112 high. AdjustWindowRect adds the frame and needs the same styles as the window.
  RECT r{0, 0, scaled(404), scaled(112)};
  AdjustWindowRect(&r, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
  hwnd_ = CreateWindowExA(0, kPlayerWindowClass, "Winamp [Stopped]",
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                          r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (!hwnd_) {
    error = "cannot create the player window (is there a display?)";
    return false;
  }
  create_controls(hwnd_);
  return true;
}

void PlayerApp::create_controls(HWND hwnd) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  auto make = [&](const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, scaled(x), scaled(y), scaled(w), scaled(h), hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  // SS_NOPREFIX shows an & in a title as it is, instead of underlining the next letter.
  title_text_ = make("STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 8, 8, 388, 16, kTitleText);
  time_text_ = make("STATIC", "", SS_LEFTNOWORDWRAP, 8, 28, 388, 16, kTimeText);
  int x = 8;
  for (const Button& b : kButtons) {
    make("BUTTON", b.text, BS_PUSHBUTTON, x, 52, 52, 24, b.id);
    x += 56;
  }
  status_text_ = make("STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 8, 88, 388, 16, kStatusText);
}

void PlayerApp::refresh() {
  if (!hwnd_) return;
  const std::string title = model_->title();
  // Texts are set only when they differ from what is shown: this runs on every tick, and setting
  // them each time would redraw them for nothing.
  if (title != shown_title_) {
    shown_title_ = title;
    SetWindowTextA(hwnd_, title.c_str());
    SetWindowTextA(title_text_, title.c_str());
  }
  const PlayState state = model_->state();
  std::string time;
  if (state == PlayState::stopped) {
    time = "stopped";
  } else {
    time = format_time(model_->position_ms()) + " / " + format_time(model_->length_s() * 1000LL) +
           (state == PlayState::paused ? "  paused" : "  playing");
  }
  time += "   volume " + std::to_string(model_->volume() * 100 / kMaxVolume) + "%";
  // The model's volume may have changed since the last call, so the engine's gain follows it here.
  apply_gain();
  if (time != shown_time_) {
    shown_time_ = time;
    SetWindowTextA(time_text_, time.c_str());
  }
}

// Returning false means WM_QUIT has been taken out of the queue: the caller must post it again, as
// fade_out does, or loop would not see it.
bool PlayerApp::dispatch_waiting_messages(int& quit_code) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit_code = static_cast<int>(msg.wParam);
      return false;
    }
    route_keys_to_player(msg, hwnd_);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

LRESULT PlayerApp::handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_USER: {
      const LRESULT answer =
          answer_user_request(*model_, static_cast<intptr_t>(static_cast<LONG_PTR>(wparam)), lparam, program_path_);
      // Runs before the answer goes back, so the sender finds the window already showing the
      // result.
      refresh();
      return answer;
    }
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      // A null pointer passes only with a count of 0. The bytes are valid only while this message
      // is being handled.
      if (!data || data->dwData != kCopyDataPlayFile || (data->cbData && !data->lpData)) return FALSE;
      model_->add_copied_path(static_cast<const char*>(data->lpData), data->cbData);
      refresh();
      return TRUE;
    }
    case WM_COMMAND: {
      // For a button, the high word holds the notification code and only the low word is the id.
      const int id = LOWORD(wparam);
      if (id == kCmdFadeOutStop) {
        // Returns once the fade has ended. Until then other messages, further commands included,
        // are handled from inside this call.
        fade_out();
        return 0;
      }
      if (id == kVisButton) {
        toggle_vis();
        return 0;
      }
      if (id == kConfigButton) {
        configure_plugins();
        return 0;
      }
      if (run_player_command(*model_, id)) refresh();
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      char line[64];
      std::snprintf(line, sizeof line, "key %s 0x%02X", msg == WM_KEYDOWN ? "down" : "up",
                    static_cast<unsigned>(wparam & 0xFFFF));
      event(line);
      if (msg == WM_KEYDOWN) {
        run_player_key(*model_, static_cast<int>(wparam));
        refresh();
      }
      return 0;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      refresh();  // the title of this moment: a song may have ended since the last tick
      break;
    case WM_TIMER:
      if (wparam == kTickTimer) tick();
      return 0;
    case kVisEndedMessage:
      if (vis_) vis_->on_thread_ended(wparam, kThreadEndLimitMs);
      return 0;
    case WM_CLOSE:
      // Set first, so that a fade in progress ends at its next step and tick starts no further
      // script steps.
      quitting_ = true;
      if (vis_ && !vis_->stop(kThreadEndLimitMs)) {
        // Destroying this window would wait for the stuck thread's windows it owns: the process
        // ends with them instead (closing reports the plug-in).
        event("closing without the visualization plug-in");
        PostQuitMessage(0);
        return 0;
      }
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // With these handles null, refresh returns at once and event leaves the status line alone;
      // shutting down can still report lines after the window has gone.
      hwnd_ = nullptr;
      title_text_ = time_text_ = status_text_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

int PlayerApp::loop() {
  MSG msg;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    route_keys_to_player(msg, hwnd_);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  event("closed");
  return 0;
}

int run_play(const PlayOptions& options) {
  PlayerApp app(options);
  g_app = &app;
  std::string error;
  if (!app.start(error)) {
    std::fprintf(stderr, "standin: %s\n", error.c_str());
    g_app = nullptr;
    return 1;
  }
  const int rc = app.loop();
  g_app = nullptr;  // the plug-ins end (in the destructor) with no window left to talk to
  return rc;
}
