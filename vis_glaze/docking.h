#pragma once
// Where the analyzer window sits: beside the player window, at a screen edge, or floating; the
// border strips of each placement; the snapping of the player window; mouse dragging of the
// floating window. Pure functions of rectangles, so the window code only carries them out.
#include <optional>

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

inline Rect rect_at(int x, int y, int width, int height) { return Rect{x, y, x + width, y + height}; }

enum AttachTo { kAttachPlayer = 0, kAttachScreen = 1, kAttachNothing = 2 };
enum Location { kLocationBottom = 0, kLocationTop = 1 };

// Distance in pixels within which the player window snaps to the analyzer.
constexpr int kSnapDistance = 15;
constexpr int kMinFloatingWidth = 24;
constexpr int kEdgeGrip = 8;           // pixels at either side of the floating window that resize it
constexpr int kDragIdle = -99999;      // anchor x while no drag is under way
constexpr int kDragLeftEdge = -998;    // anchor y values of the two edge modes
constexpr int kDragRightEdge = -999;

// The border strips around the picture and the picture's offset inside the window.
struct Borders {
  int left = 0, right = 0, top = 0, bottom = 0;
  int left_offset = 0, top_offset = 0;
  bool operator==(const Borders&) const = default;
};

Borders borders_for(int attach_to, int location);

// The window width W: the player's width, the screen width, or the floating width.
int window_width_for(int attach_to, const Rect& player, int screen_width, int floating_width);

// Where a placement (new docking mode or location) puts the window of width W and height Hw.
Rect placement_rect(int attach_to, int location, const Rect& player, int screen_height, int W, int Hw,
                    int x_position, int y_position);

// Whether a height change also moves the window: docked on top of the player or to the bottom of
// the screen (its far edge must stay put); every other placement keeps its position.
bool height_change_moves(int attach_to, int location);

// The window's rectangle after a height change; its present position is `current`.
Rect height_change_rect(int attach_to, int location, const Rect& player, int screen_height, int W, int Hw,
                        const Rect& current);

// What to do when the player window moved (or, docked to the player, changed size).
struct PlayerMoveAction {
  std::optional<Rect> analyzer;    // move the analyzer here (and repaint it)
  std::optional<int> top_offset;   // the picture's new top offset after a flip
  std::optional<Rect> player;      // move the player here
};
PlayerMoveAction on_player_moved(int attach_to, int location, const Rect& player, const Rect& analyzer,
                                 int screen_height, int W, int Hw);

// The analyzer window moved while docked to the player: the player is pulled along so that the
// analyzer lands on the screen edge when it came within the snap distance.
std::optional<Rect> on_analyzer_moved(int attach_to, int location, const Rect& player, const Rect& analyzer,
                                      int screen_height, int W, int Hw);

// Mouse dragging of the floating window (client coordinates are signed 16-bit values).
struct DragState {
  int anchor_x = kDragIdle;
  int anchor_y = 0;
  int saved_x = 0;      // X position at the press (left-edge mode)
  int saved_width = 0;  // window width at the press (edge modes)
  bool active() const { return anchor_x > kDragIdle; }
};

// Left button down at client (x, y); screen_x is x in screen coordinates. Returns true when the
// mouse is to be captured (always, for a floating window).
void drag_press(DragState& d, int x, int y, int screen_x, int W, int x_position, int window_width);

struct FloatingPlace {
  int x_position, y_position, width;
};
// Mouse move with a button or modifier down: the floating window's new corner and width, or
// nothing when no drag is under way.
std::optional<FloatingPlace> drag_move(const DragState& d, int x, int y, int screen_x, FloatingPlace now);

// The cursor over the floating window: true for the horizontal-resize arrow.
bool resize_cursor_at(int x, int W);

void drag_release(DragState& d);
