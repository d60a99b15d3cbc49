#!/bin/sh
# wine_lane.sh COMMAND [ARGS...]: runs a Wine test's command in the lane CTest gave the test.
# ./run test runs the Wine tests in several lanes side by side, each a display, a sound server and
# a prefix with a wine server of its own; CTest hands each test one lane (resource "wine", named in
# CTEST_RESOURCE_GROUP_0_WINE as "id:N,slots:1"), whose environment ./run wrote to
# $SUITE_LANE_DIR/N.env. The layout tests at the user's DPI take the lane whose prefix is set to
# that DPI instead (resource "wine_dpi", id "144": $SUITE_LANE_DIR/dpi144.env). Run without lanes
# (a plain ctest), the command keeps the environment it got.
lane=""
if [ -n "${CTEST_RESOURCE_GROUP_0_WINE:-}" ]; then
  lane=${CTEST_RESOURCE_GROUP_0_WINE#id:}
elif [ -n "${CTEST_RESOURCE_GROUP_0_WINE_DPI:-}" ]; then
  lane=dpi${CTEST_RESOURCE_GROUP_0_WINE_DPI#id:}
fi
if [ -n "$lane" ]; then
  lane=${lane%%,*}
  . "${SUITE_LANE_DIR:?the lanes are made by ./run test}/$lane.env" || exit 1
fi
exec "$@"
