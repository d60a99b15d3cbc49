#!/usr/bin/env bash
# Demo step of ./run demo: cuemark beside the stand-in player, which plays the demo clip; the
# editor loads the playing song's lyrics through the player's playlist file and tags lines as the
# song goes, and a screenshot of its window goes to dist/demo/cuemark.png (a copy is kept in docs/).
set -euo pipefail
source "$ROOT/tests/wine_support/demo_player.sh"

mkdir -p "$work/Plugins"
demo_clip "$work/song.wav" 60
cp Plugins/cuemark.exe "$work/Plugins/"
printf '%s\r\n' "Morning light across the water" "Every note a little brighter" "" \
  "Hold the line and sing it slower" "Till the echo answers back" "" "Oh, the chorus comes around" \
  "Every voice a little louder" >"$work/song.TXT"
printf '%s\n' "300000 quit" >"$work/script.txt"
: >"$work/Winamp.m3u"  # the player's playlist file, written on request; it must exist and be writable

# The editor first (it is slow to start where Wine runs emulated), so the song still plays when
# the driver tags lines against it.
(cd "$work/Plugins" && exec wine cuemark.exe) >"$work/editor.txt" 2>&1 &
demo_pids+=($!)
demo_player cuemark --clock silent --title path --script "$work/script.txt" "$(winpath "$work/song.wav")"
wine "$WIN/out/tools/tests/cuemark_demo_driver.exe" 5 || { echo "cuemark demo: the editor could not be driven" >&2; exit 1; }
sleep 2
# Without a window manager Wine draws no caption nor frame, so the picture is the form's client area.
if form=$(wait_window_holding "Quilla's Rodovi Vov Avod" 60); then
  shot_windows demo/cuemark.png "$form"
else
  echo "cuemark demo: the editor's window was not found; no picture" >&2
fi
