#!/bin/sh
# Runs a win32 program under Wine: wine_emulator.sh PREFIX PROGRAM [ARGS...]
# The prefix is private to the build tree; ./run test starts the virtual display and one
# persistent wine server for the whole run, so that each program starts quickly.
prefix=$1
shift
export WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# The program runs under a time limit of its own, below the test runner's (SUITE_WINE_LIMIT
# seconds, set with each test), so that what it printed is shown even when it hangs: the test
# runner would kill this script without a word.
limit=${SUITE_WINE_LIMIT:-280}
# The program's output goes through a file, not straight to the test runner's pipe: a Wine
# service that the program happens to start (because an earlier one died) lives on after it, and
# would hold that pipe open until the test's time-out.
out=$(mktemp "${TMPDIR:-/tmp}/wine_output.XXXXXX") || exit 1
timeout -k 10 "$limit" wine "$@" >"$out" 2>&1
status=$?
cat "$out"
rm -f "$out"
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
  printf '\nwine_emulator.sh: %s did not end within its limit of %s s and was stopped\n' "$1" "$limit" >&2
fi
exit $status
