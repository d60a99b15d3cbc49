// Borders, placement, the player-window hook's reactions, snapping and floating-window drags.
#include <gtest/gtest.h>

#include "vis_glaze/docking.h"

// Attach 0 and 1 change their borders with the location, because the docked side differs. Attach 2
// floats, so both of its rows must be equal.
TEST(Docking, BordersOfEveryPlacement) {
  struct Row {
    int attach, location;
    Borders b;
  };
  const Row rows[] = {
      {0, 1, {3, 3, 3, 0, 3, 3}}, {0, 0, {3, 3, 0, 3, 3, 0}}, {1, 0, {0, 0, 3, 0, 0, 3}},
      {1, 1, {0, 0, 0, 3, 0, 0}}, {2, 0, {3, 3, 3, 3, 3, 3}}, {2, 1, {3, 3, 3, 3, 3, 3}},
  };
  for (const Row& r : rows) EXPECT_EQ(borders_for(r.attach, r.location), r.b) << r.attach << "," << r.location;
}

TEST(Docking, WidthAndPlacement) {
  // This player is 275 wide and 116 high. Attach 0 takes that width, attach 1 the screen width,
  // and attach 2 the floating width passed last.
  const Rect player{100, 200, 375, 316};
  EXPECT_EQ(window_width_for(0, player, 1024, 300), 275);
  EXPECT_EQ(window_width_for(1, player, 1024, 300), 1024);
  EXPECT_EQ(window_width_for(2, player, 1024, 300), 300);
  struct Row {
    int attach, location;
    Rect r;
  };
  // Location 1 means above the player or at the screen top, and location 0 below it or at the
  // screen bottom. The window height is subtracted when the bottom edge is the fixed one: 200 - 64
  // = 136 and 768 - 64 = 704. Only the floating row uses the position 40, 50.
  const Row rows[] = {
      {0, 1, rect_at(100, 200 - 64, 275, 64)}, {0, 0, rect_at(100, 316, 275, 64)},
      {1, 1, rect_at(0, 0, 275, 64)},          {1, 0, rect_at(0, 768 - 64, 275, 64)},
      {2, 0, rect_at(40, 50, 275, 64)},
  };
  for (const Row& r : rows)
    EXPECT_EQ(placement_rect(r.attach, r.location, player, 768, 275, 64, 40, 50), r.r) << r.attach << r.location;
}

TEST(Docking, HeightChangeMovesOnlyTopDockedAndScreenBottom) {
  const Rect player{100, 200, 375, 316};
  // The current position 7, 9 matches no docked placement, so each result shows whether the
  // position was kept or computed anew.
  const Rect now = rect_at(7, 9, 275, 64);
  // The bottom edge must stay on the player's top at 200, so a height of 80 puts the top at 120.
  // On the screen bottom the same rule gives 768 - 80 = 688.
  EXPECT_EQ(height_change_rect(0, 1, player, 768, 275, 80, now), rect_at(100, 120, 275, 80));
  EXPECT_EQ(height_change_rect(1, 0, player, 768, 1024, 80, now), rect_at(0, 688, 1024, 80));
  EXPECT_EQ(height_change_rect(0, 0, player, 768, 275, 80, now), rect_at(7, 9, 275, 80));
  EXPECT_EQ(height_change_rect(2, 0, player, 768, 275, 80, now), rect_at(7, 9, 275, 80));
  // Only those two move; the others keep the position the window has when the size changes.
  for (int attach = 0; attach <= 2; ++attach)
    for (int location = 0; location <= 1; ++location)
      EXPECT_EQ(height_change_moves(attach, location), (attach == 0 && location == 1) || (attach == 1 && location == 0))
          << attach << location;
}

TEST(Docking, DockedBelowFlipsAboveWhenNoRoom) {
  // Player dragged so low that the analyzer would leave the screen.
  const Rect player = rect_at(50, 768 - 116 - 20, 275, 116);
  // The player's bottom is at 748, and 748 + 64 = 812 would pass the screen height of 768. The
  // analyzer therefore goes above, with its top at 632 - 64 = 568.
  const PlayerMoveAction a = on_player_moved(0, 0, player, Rect{}, 768, 275, 64);
  ASSERT_TRUE(a.analyzer);
  EXPECT_EQ(*a.analyzer, rect_at(50, player.top - 64, 275, 64));
  EXPECT_EQ(a.top_offset, 3);
  // With room it stays below, offset 0.
  const Rect high = rect_at(50, 100, 275, 116);
  const PlayerMoveAction b = on_player_moved(0, 0, high, Rect{}, 768, 275, 64);
  EXPECT_EQ(*b.analyzer, rect_at(50, 216, 275, 64));
  EXPECT_EQ(b.top_offset, 0);
}

TEST(Docking, DockedAboveFlipsBelowAtScreenTop) {
  // Above the player the top would be 30 - 64 = -34, off the screen, so the analyzer goes below at
  // 30 + 116 = 146. With the player at 300 there is room, and it stays above at 236.
  const PlayerMoveAction a = on_player_moved(0, 1, rect_at(10, 30, 275, 116), Rect{}, 768, 275, 64);
  EXPECT_EQ(*a.analyzer, rect_at(10, 146, 275, 64));
  EXPECT_EQ(a.top_offset, 0);
  const PlayerMoveAction b = on_player_moved(0, 1, rect_at(10, 300, 275, 116), Rect{}, 768, 275, 64);
  EXPECT_EQ(*b.analyzer, rect_at(10, 236, 275, 64));
  EXPECT_EQ(b.top_offset, 3);
}

TEST(Docking, ScreenDockedAnalyzerPushesThePlayer) {
  const Rect analyzer_top = rect_at(0, 0, 1024, 64);
  // Within 15 pixels (or over it): the player goes directly below.
  for (int top : {78, 64, 20, -40}) {
    const PlayerMoveAction a = on_player_moved(1, 1, rect_at(300, top, 275, 116), analyzer_top, 768, 1024, 64);
    ASSERT_TRUE(a.player) << top;
    EXPECT_EQ(*a.player, rect_at(300, 64, 275, 116));
    EXPECT_FALSE(a.analyzer);
  }
  // The limit is exclusive: a top of 78 leaves a gap of 14 and is pushed, while 79 leaves exactly
  // 15 and is not.
  EXPECT_FALSE(on_player_moved(1, 1, rect_at(300, 79, 275, 116), analyzer_top, 768, 1024, 64).player);
  const Rect analyzer_bottom = rect_at(0, 704, 1024, 64);
  // The player's bottom at 716 overlaps the analyzer's top at 704, so the player moves up until
  // its bottom is 704. Its left edge stays at 300.
  const PlayerMoveAction b = on_player_moved(1, 0, rect_at(300, 600, 275, 116), analyzer_bottom, 768, 1024, 64);
  ASSERT_TRUE(b.player);
  EXPECT_EQ(*b.player, rect_at(300, 704 - 116, 275, 116));
  // A floating analyzer leaves the player alone even when the two overlap.
  EXPECT_FALSE(on_player_moved(2, 0, rect_at(300, 600, 275, 116), analyzer_bottom, 768, 1024, 64).player);
}

TEST(Docking, AnalyzerNearScreenEdgePullsThePlayer) {
  // Docked below: the analyzer ends 10 pixels above the screen bottom; the player comes down 10.
  const Rect player = rect_at(40, 768 - 10 - 64 - 116, 275, 116);
  const Rect analyzer = rect_at(40, player.bottom, 275, 64);
  // The analyzer spans 694 to 758. Moving the player from 578 to 588 leaves room for the analyzer
  // to end exactly at 768.
  const auto moved = on_analyzer_moved(0, 0, player, analyzer, 768, 275, 64);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, rect_at(40, player.top + 10, 275, 116));
  // Here the analyzer ends at 480, 288 pixels above the screen bottom, which is too far away to
  // pull the player.
  EXPECT_FALSE(on_analyzer_moved(0, 0, player.top > 0 ? rect_at(40, 300, 275, 116) : player,
                                 rect_at(40, 416, 275, 64), 768, 275, 64));
  // Docked above, the analyzer is 6 pixels from the screen top. The player's new top equals the
  // analyzer's height, 64, so that the analyzer fits from row 0.
  const auto top = on_analyzer_moved(0, 1, rect_at(40, 70, 275, 116), rect_at(40, 6, 275, 64), 768, 275, 64);
  ASSERT_TRUE(top);
  EXPECT_EQ(*top, rect_at(40, 64, 275, 116));
  EXPECT_FALSE(on_analyzer_moved(2, 0, player, analyzer, 768, 275, 64));
}

TEST(Docking, NoPlayerPullWithoutAWindowWidth) {
  // While no module runs (or before its first geometry update) W is 0: the player would become
  // 0 pixels wide, whatever rectangle the analyzer reports.
  for (int location : {0, 1}) {
    EXPECT_FALSE(on_analyzer_moved(0, location, rect_at(100, 100, 275, 116), Rect{}, 768, 0, 64)) << location;
    EXPECT_FALSE(on_analyzer_moved(0, location, rect_at(100, 100, 275, 116), Rect{}, 768, -5, 64)) << location;
  }
}

TEST(Docking, FloatingDrags) {
  // Left edge: press at x = 3 (screen 503), drag right 50: left edge +50, 50 narrower, down to 24.
  DragState d;
  drag_press(d, 3, 10, 503, 300, 500, 300);
  // For a resize, anchor_y holds an edge marker in place of the pressed row, so this one field
  // also tells the kind of drag.
  EXPECT_EQ(d.anchor_y, kDragLeftEdge);
  // The left edge moves with the screen position, since window coordinates shift along with that
  // edge: 553 - 503 = 50. The right edge stays at 550 + 250 = 800.
  auto p = drag_move(d, 53, 10, 553, FloatingPlace{500, 100, 300});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x_position, 550);
  EXPECT_EQ(p->width, 250);
  // A drag of 290 would leave 300 - 290 = 10 pixels, so the width stops at the minimum.
  p = drag_move(d, 0, 0, 503 + 290, FloatingPlace{500, 100, 300});
  EXPECT_EQ(p->width, kMinFloatingWidth);

  // Right edge.
  drag_press(d, 296, 10, 796, 300, 500, 300);
  EXPECT_EQ(d.anchor_y, kDragRightEdge);
  // The right edge follows the window coordinate: 316 - 296 = 20 more pixels of width, with the
  // left edge fixed.
  p = drag_move(d, 316, 10, 816, FloatingPlace{500, 100, 300});
  EXPECT_EQ(p->width, 320);
  EXPECT_EQ(p->x_position, 500);

  // Move.
  drag_press(d, 100, 20, 600, 300, 500, 300);
  // A move uses only window coordinates, so the screen position of 0 has no effect. The offsets
  // are 110 - 100 = 10 and 5 - 20 = -15.
  p = drag_move(d, 110, 5, 0, FloatingPlace{500, 100, 300});
  EXPECT_EQ(p->x_position, 510);
  EXPECT_EQ(p->y_position, 85);
  EXPECT_EQ(p->width, 300);

  drag_release(d);
  EXPECT_FALSE(d.active());
  // After the release a mouse move gives no new place, so callers must check the result before
  // using it.
  EXPECT_FALSE(drag_move(d, 1, 1, 1, FloatingPlace{500, 100, 300}));
  // The grip zones are not the same size: at width 300 the left one covers columns 0 to 7, the
  // right one 293 to 299.
  EXPECT_TRUE(resize_cursor_at(7, 300));
  EXPECT_FALSE(resize_cursor_at(8, 300));
  EXPECT_TRUE(resize_cursor_at(293, 300));
  EXPECT_FALSE(resize_cursor_at(292, 300));
}
