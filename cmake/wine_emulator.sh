#!/bin/sh
# Runs a win32 program under Wine in the build tree's private prefix.
# ./run test starts the virtual display and a persistent wine server before CTest.
: "${WINEPREFIX:=${SUITE_WINEPREFIX:-$(pwd)/wineprefix}}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
exec wine "$@"
