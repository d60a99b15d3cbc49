// The analyzer window: its procedure, painting, the mouse on the floating window, and keeping it
// docked to the player (the hook on the player's thread); the services the analyzer places it by.
#include <windows.h>

#include <functional>

#include "glaze_shell.h"
#include "resource.h"
#include "vis_glaze/colour_factory.h"
#include "win32common/entry_guard.h"
#include "win32common/gdi.h"
#include "win32common/window_call.h"

namespace {

// Paints the analyzer window, answers its messages and keeps it in step with the player.
// analyzer_proc passes messages to handle, which first serves work sent by on_analyzer_thread and
// then the ordinary ones. player_hook runs on the player's thread: it follows a move directly but
// posts a resize, because that one rebuilds the geometry. The window handle, drag state and
// analyzer are shared through glaze(), so most paths check the handle before using it. The
// analyzer reaches the window through the services object defined here.
class ShellWindow : public AnalyzerWindow {
 public:
  WindowFacts facts() override {
    WindowFacts f;
    f.screen_width = GetSystemMetrics(SM_CXSCREEN);
    f.screen_height = GetSystemMetrics(SM_CYSCREEN);
    RECT r{};
    // If the handle is missing or the call fails, the field keeps the value WindowFacts gives it.
    if (glaze().parent && GetWindowRect(glaze().parent, &r)) f.player = Rect{r.left, r.top, r.right, r.bottom};
    if (glaze().window && GetWindowRect(glaze().window, &r)) f.analyzer = Rect{r.left, r.top, r.right, r.bottom};
    return f;
  }
  void place(const Rect& r) override {
    if (!glaze().window) return;
    MoveWindow(glaze().window, r.left, r.top, r.width(), r.height(), TRUE);
    InvalidateRect(glaze().window, nullptr, FALSE);
  }
  void resize(const Rect& r, bool move) override {
    if (!glaze().window) return;
    // Without SWP_NOZORDER the second argument counts: the window goes directly behind the player
    // in the Z order. With SWP_NOMOVE, left and top are ignored and just the size changes.
    SetWindowPos(glaze().window, glaze().parent, r.left, r.top, r.width(), r.height(),
                 SWP_NOACTIVATE | (move ? 0 : SWP_NOMOVE));
    InvalidateRect(glaze().window, nullptr, FALSE);
  }
  void repaint() override {
    if (glaze().window) InvalidateRect(glaze().window, nullptr, FALSE);
  }
};

ShellWindow g_window_services;

// r starts at zero, so a failed GetWindowRect yields an empty rectangle instead of stray values.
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

void paint(HWND hwnd) {
  const AnalyzerSettings& s = glaze().analyzer.settings();
  const Borders& b = glaze().analyzer.geometry().borders;
  // Settings keep red in the high byte, while a GDI colour keeps it in the low one: 0x8C949C
  // becomes 0x9C948C.
  GdiObject<HBRUSH> outer(CreateSolidBrush(swap_red_blue(static_cast<uint32_t>(s.border_colours[0]))));
  GdiObject<HBRUSH> middle(CreateSolidBrush(swap_red_blue(static_cast<uint32_t>(s.border_colours[1]))));
  GdiObject<HBRUSH> inner(CreateSolidBrush(swap_red_blue(static_cast<uint32_t>(s.border_colours[2]))));
  PaintDC dc(hwnd);
  RECT r{};
  GetClientRect(hwnd, &r);
  // On a side with no border the rectangle grows by one pixel, so the frame's line there falls
  // outside the client area and is clipped.
  if (b.left == 0) r.left -= 1;
  if (b.right == 0) r.right += 1;
  FrameRect(dc, &r, outer);
  // Moves inwards for the next frame. A left border of 3 moves on both calls and shows three
  // lines; a left border of 1 moves on neither, so the three frames share one column and the inner
  // colour, drawn last, remains. Top and bottom move on both calls unless their border is 0.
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

// The mouse on the floating window.
void mouse_down(HWND hwnd, LPARAM lp) {
  AnalyzerSettings& s = glaze().analyzer.settings();
  if (s.attach_to != kAttachNothing) return;
  // Mouse coordinates are signed 16-bit values: 0xFFFB means -5, and without the cast it would
  // read as 65531.
  POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  POINT screen = pt;
  ClientToScreen(hwnd, &screen);
  // The screen position goes in as well, because client coordinates shift whenever the drag moves
  // the window under the mouse.
  drag_press(glaze().drag, pt.x, pt.y, screen.x, glaze().analyzer.geometry().W, s.x_position, s.window_width);
  // Capture keeps the moves and the button release coming here after the pointer leaves the
  // window.
  SetCapture(hwnd);
}

void mouse_move(HWND hwnd, WPARAM keys, LPARAM lp) {
  AnalyzerSettings& s = glaze().analyzer.settings();
  if (s.attach_to != kAttachNothing) return;
  const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  if (keys != 0 && glaze().drag.active()) {
    POINT screen{x, y};
    ClientToScreen(hwnd, &screen);
    const auto place = drag_move(glaze().drag, x, y, screen.x, FloatingPlace{s.x_position, s.y_position, s.window_width});
    if (!place) return;
    s.x_position = place->x_position;
    s.y_position = place->y_position;
    s.window_width = place->width;
    // Must come before MoveWindow, which takes its width from the geometry computed out of the new
    // window_width.
    run_geometry_update();
    MoveWindow(hwnd, s.x_position, s.y_position, glaze().analyzer.geometry().W, window_height(), TRUE);
    return;
  }
  SetCursor(LoadCursor(nullptr, resize_cursor_at(x, glaze().analyzer.geometry().W) ? IDC_SIZEWE : IDC_ARROW));
}

void mouse_up() {
  if (glaze().analyzer.settings().attach_to == kAttachNothing) {
    ReleaseCapture();
    drag_release(glaze().drag);
    // The position is saved once, at the release, not on every move of the drag.
    save_floating_position();
  }
  if (glaze().parent) SetForegroundWindow(glaze().parent);
}

// The analyzer window moved while docked to the player: pull the player along at the edges.
// Creation reports a move before the window handle is ours and before any geometry exists; that
// one, and any while no module runs, moves nothing.
void analyzer_moved(HWND hwnd) {
  const AnalyzerSettings& s = glaze().analyzer.settings();
  if (!glaze().parent || hwnd != glaze().window || !glaze().analyzer.running() || s.attach_to != kAttachPlayer)
    return;
  // The result is empty when the player can stay where it is.
  const auto player = on_analyzer_moved(s.attach_to, s.location, rect_of(glaze().parent), rect_of(glaze().window),
                                        GetSystemMetrics(SM_CYSCREEN), glaze().analyzer.geometry().W, window_height());
  if (player) move_to(glaze().parent, *player);
}

// Player moved (hook, player's thread) or resized (posted to the analyzer's thread).
void follow_player(bool resized) {
  const AnalyzerSettings& s = glaze().analyzer.settings();
  if (resized && s.attach_to != kAttachPlayer) return;
  const Rect player = rect_of(glaze().parent);
  // Docked to the player, the analyzer takes the player's width; otherwise it keeps its own.
  const int W = s.attach_to == kAttachPlayer ? player.width() : glaze().analyzer.geometry().W;
  const PlayerMoveAction a = on_player_moved(s.attach_to, s.location, player, rect_of(glaze().window),
                                             GetSystemMetrics(SM_CYSCREEN), W, window_height());
  if (a.top_offset) {
    // A resize arrives here on the analyzer's own thread, so the offset can be set directly. A
    // move arrives on the player's thread and posts the value to handle instead.
    if (resized) glaze().analyzer.set_top_offset(*a.top_offset);
    else PostMessageA(glaze().window, kMsgTopOffset, static_cast<WPARAM>(*a.top_offset), 0);
  }
  if (a.analyzer) {
    move_to(glaze().window, *a.analyzer);
    InvalidateRect(glaze().window, nullptr, FALSE);
  }
  if (a.player) move_to(glaze().parent, *a.player);
  if (resized) run_geometry_update();
}

LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Work sent over from other threads arrives as a message too and has to be taken out before the
  // switch.
  if (serve_window_call(msg, wp, lp)) return 0;
  switch (msg) {
    case WM_CREATE: drag_release(glaze().drag); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // Keys pressed here go to the owner window, or to the player if there is none, so its
      // shortcuts work while this window has the focus.
      HWND owner = GetWindow(hwnd, GW_OWNER);
      PostMessageA(owner ? owner : glaze().parent, msg, wp, lp);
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
      // TrackPopupMenu expects screen coordinates. The chosen item comes back to this window as
      // WM_COMMAND.
      ClientToScreen(hwnd, &pt);
      if (glaze().menu)
        TrackPopupMenu(GetSubMenu(glaze().menu, 0), TPM_LEFTALIGN | TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDM_PROPERTIES:
          if (glaze().active_config) glaze().active_config(mono_module());
          return 0;
        case IDM_CLOSE: DestroyWindow(hwnd); return 0;
        case IDM_ABOUT: MessageBoxA(hwnd, glaze().about_text, kCaption, MB_OK | MB_ICONINFORMATION); return 0;
        case IDM_PROFILES:
          DialogBoxParamA(glaze().instance, MAKEINTRESOURCEA(IDD_PROFILES), hwnd, profiles_dialog_proc, 0);
          return 0;
        default: break;
      }
      break;
    case kMsgTopOffset:
      // The offset was cast from int to WPARAM for posting; casting back restores negative values
      // too.
      glaze().analyzer.set_top_offset(static_cast<int>(wp));
      return 0;
    case kMsgPlayerSized:
      follow_player(true);
      return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

void blit(HDC dc) {
  Analyzer& a = glaze().analyzer;
  const Geometry& g = a.geometry();
  // Before the analyzer runs, or when the drawing area is empty, there is no picture to copy.
  if (!a.running() || g.D <= 0 || g.H <= 0) return;
  SetDIBitsToDevice(dc, g.borders.left_offset, g.borders.top_offset, static_cast<DWORD>(g.D),
                    static_cast<DWORD>(g.H), 0, 0, 0, static_cast<UINT>(g.H), a.buffer(), &glaze().bitmap,
                    DIB_RGB_COLORS);
}

GLAZE_REALIGN LRESULT CALLBACK player_hook(int code, WPARAM wp, LPARAM lp) {
  // The hook rules require a negative code to be passed on without being looked at.
  if (code >= 0) {
    guarded([&] {
      const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lp);
      // The hook sees messages for other windows of the player's thread as well; just those sent
      // to the player's main window matter.
      if (!glaze().window || !cwp || cwp->hwnd != glaze().parent) return;
      if (cwp->message == WM_MOVE) follow_player(false);
      else if (cwp->message == WM_SIZE) PostMessageA(glaze().window, kMsgPlayerSized, 0, 0);
    });
  }
  // Reached on every path, including the early return above, which leaves just the lambda. Other
  // hooks in the chain depend on it.
  return CallNextHookEx(glaze().hook, code, wp, lp);
}

GLAZE_REALIGN LRESULT CALLBACK analyzer_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // If the handler fails, the message still gets the system's default treatment and no exception
  // passes through the window procedure.
  if (!guarded([&] { result = handle(hwnd, msg, wp, lp); })) return DefWindowProcA(hwnd, msg, wp, lp);
  return result;
}

AnalyzerWindow& analyzer_window_services() { return g_window_services; }

void on_analyzer_thread(const std::function<void()>& work) {
  // The handle is copied once, so the test and the call use the same value even if glaze().window
  // changes in between.
  HWND w = glaze().window;
  if (w && IsWindow(w)) {
    run_on_window_thread(w, work);
  } else {
    // With no window there is no thread to hand the work to, so it runs on the caller's.
    work();
  }
}

void run_geometry_update() {
  on_analyzer_thread([] { glaze().analyzer.update_geometry(g_window_services); });
}

void repaint_analyzer() {
  if (glaze().window) InvalidateRect(glaze().window, nullptr, FALSE);
}
