/*
 * Works out where the analyzer window and the player go relative to each other and to the screen,
 * and how a mouse drag moves or widens a floating window. The functions only compute rectangles
 * and positions; applying them is left to the caller. The docking mode and location choose the
 * case throughout. A drag keeps its state in DragState, from press through moves to release.
 */
#include "docking.h"

// A side that touches the player or a screen edge gets 0 instead of 3.
Borders borders_for(int attach_to, int location) {
  switch (attach_to) {
    case kAttachPlayer:
      return location == kLocationTop ? Borders{3, 3, 3, 0, 3, 3} : Borders{3, 3, 0, 3, 3, 0};
    case kAttachScreen:
      return location == kLocationTop ? Borders{0, 0, 0, 3, 0, 0} : Borders{0, 0, 3, 0, 0, 3};
    default:
      return Borders{3, 3, 3, 3, 3, 3};
  }
}

int window_width_for(int attach_to, const Rect& player, int screen_width, int floating_width) {
  switch (attach_to) {
    case kAttachPlayer: return player.width();
    case kAttachScreen: return screen_width;
    default: return floating_width;
  }
}

Rect placement_rect(int attach_to, int location, const Rect& player, int screen_height, int W, int Hw,
                    int x_position, int y_position) {
  switch (attach_to) {
    case kAttachPlayer:
      return location == kLocationTop ? rect_at(player.left, player.top - Hw, W, Hw)
                                      : rect_at(player.left, player.bottom, W, Hw);
    case kAttachScreen:
      return location == kLocationTop ? rect_at(0, 0, W, Hw) : rect_at(0, screen_height - Hw, W, Hw);
    default:
      return rect_at(x_position, y_position, W, Hw);
  }
}

// True where the window's bottom edge is the fixed one, so a new height shifts its top. These two
// cases must match those in height_change_rect.
bool height_change_moves(int attach_to, int location) {
  return (attach_to == kAttachPlayer && location == kLocationTop) ||
         (attach_to == kAttachScreen && location == kLocationBottom);
}

Rect height_change_rect(int attach_to, int location, const Rect& player, int screen_height, int W, int Hw,
                        const Rect& current) {
  if (attach_to == kAttachPlayer && location == kLocationTop) return rect_at(player.left, player.top - Hw, W, Hw);
  if (attach_to == kAttachScreen && location == kLocationBottom) return rect_at(0, screen_height - Hw, W, Hw);
  // Here the top edge stays put and the window grows downward from its present corner.
  return rect_at(current.left, current.top, W, Hw);
}

PlayerMoveAction on_player_moved(int attach_to, int location, const Rect& player, const Rect& analyzer,
                                 int screen_height, int W, int Hw) {
  PlayerMoveAction a;
  const Rect above = rect_at(player.left, player.top - Hw, W, Hw);
  const Rect below = rect_at(player.left, player.bottom, W, Hw);
  if (attach_to == kAttachPlayer) {
    if (location == kLocationBottom) {
      // With screen height 1080 and window height 64, a player bottom of 1016 still fits; 1017
      // sends the analyzer above. The top offset changes with the side, using the same 3 and 0 as
      // borders_for.
      const bool no_room_below = screen_height - Hw < player.bottom;
      a.top_offset = no_room_below ? 3 : 0;
      a.analyzer = no_room_below ? above : below;
    } else {
      const bool no_room_above = player.top - Hw < 0;
      a.top_offset = no_room_above ? 0 : 3;
      a.analyzer = no_room_above ? below : above;
    }
  } else if (attach_to == kAttachScreen) {
    if (location == kLocationTop) {
      // A negative gap passes too, so a player overlapping the docked analyzer is pushed out to
      // its edge.
      if (player.top - analyzer.bottom < kSnapDistance)
        a.player = rect_at(player.left, analyzer.bottom, player.width(), player.height());
    } else {
      if (analyzer.top - player.bottom < kSnapDistance)
        a.player = rect_at(player.left, analyzer.top - player.height(), player.width(), player.height());
    }
  }
  return a;
}

std::optional<Rect> on_analyzer_moved(int attach_to, int location, const Rect& player, const Rect& analyzer,
                                      int screen_height, int W, int Hw) {
  // Without a window width (no module runs, or none placed yet) the player would be squashed.
  if (attach_to != kAttachPlayer || W <= 0) return std::nullopt;
  const int hp = player.height();
  // Leaves exactly the analyzer's height under the player: 1080 - 64 - 116 puts the player's top
  // at 900 and its bottom at 1016. The player also takes width W.
  if (location == kLocationBottom && screen_height - analyzer.bottom < kSnapDistance)
    return rect_at(player.left, screen_height - Hw - hp, W, hp);
  if (location == kLocationTop && analyzer.top < kSnapDistance) return rect_at(player.left, Hw, W, hp);
  return std::nullopt;
}

void drag_press(DragState& d, int x, int y, int screen_x, int W, int x_position, int window_width) {
  if (x < kEdgeGrip) {
    // Dragging the left edge moves the window's own origin, so this case measures in screen
    // coordinates; the other two use window coordinates. The edge marks stored in anchor_y tell
    // drag_move which case applies.
    d.anchor_x = screen_x;
    d.saved_x = x_position;
    d.anchor_y = kDragLeftEdge;
    d.saved_width = window_width;
  } else if (x > W - kEdgeGrip) {
    d.anchor_x = x;
    d.anchor_y = kDragRightEdge;
    d.saved_width = window_width;
  } else {
    d.anchor_x = x;
    d.anchor_y = y;
  }
}

std::optional<FloatingPlace> drag_move(const DragState& d, int x, int y, int screen_x, FloatingPlace now) {
  if (!d.active()) return std::nullopt;
  if (d.anchor_y == kDragLeftEdge) {
    // Position and width change by opposite amounts, which holds the right edge still: from 200
    // and 300, moving 30 pixels right gives 230 and 270.
    now.x_position = d.saved_x + screen_x - d.anchor_x;
    now.width = d.saved_width + d.anchor_x - screen_x;
  } else if (d.anchor_y == kDragRightEdge) {
    now.width = d.saved_width + x - d.anchor_x;
  } else {
    // Added to the current position, not a saved one, because x and y are relative to a window
    // that has already followed the earlier moves.
    now.x_position += x - d.anchor_x;
    now.y_position += y - d.anchor_y;
    return now;
  }
  if (now.width < kMinFloatingWidth) now.width = kMinFloatingWidth;
  return now;
}

// Uses the same strict comparisons as drag_press, so the cursor changes exactly where a press
// would grab an edge.
bool resize_cursor_at(int x, int W) { return x < kEdgeGrip || x > W - kEdgeGrip; }

void drag_release(DragState& d) {
  // Both fields are reset, so no edge mark outlives the drag.
  d.anchor_x = kDragIdle;
  d.anchor_y = 0;
}
