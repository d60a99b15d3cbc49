#!/usr/bin/env bash
# Demo step of ./run demo: the stand-in as a player, playing the demo clip through dsp_brio, and a
# screenshot of its window (dist/demo/standin_player.png; a copy is kept in docs/ for the README).
set -euo pipefail
source "$ROOT/tests/wine_support/demo_player.sh"

demo_clip "$work/clip.wav" 30
cp Plugins/dsp_brio.dll "$work/"
# Play for a while, then close by itself (times are real milliseconds after the window opened).
printf "%s\n" "12000 quit" >"$work/script.txt"

# (Wine's virtual desktop, which would draw the caption, does not open on this virtual display:
# the picture shows the window's client area, as Wine places it near the top left corner.)
demo_player standin --clock silent --dsp "$work/dsp_brio.dll" --script "$work/script.txt" "$work/clip.wav"
sleep 4
demo_shot 412 138 0 0 standin_player.png
wait "${demo_pids[0]}" || true
grep -E '^(play|sound|no sound)' "$work/log.txt" || true
