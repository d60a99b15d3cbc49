#!/bin/sh
# Runs a win32 program under Wine: wine_emulator.sh PREFIX PROGRAM [ARGS...]
# The prefix is private to the build tree; ./run test starts the virtual display and one
# persistent wine server for the whole run, so that each program starts quickly.
prefix=$1
shift
export WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
exec wine "$@"
