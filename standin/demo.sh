#!/usr/bin/env bash
# Demo step of ./run demo: the stand-in as a player, playing the demo clip through dsp_brio into the
# private sound server that ./run starts; parec records what reaches the sink into
# dist/demo/played_brio.wav, so a person can listen to what the player played. A screenshot of
# its window goes to dist/demo/standin_player.png (a copy is kept in docs/ for the README).
set -euo pipefail
source "$ROOT/tests/wine_support/demo_player.sh"

demo_clip "$work/clip.wav" 30
cp Plugins/dsp_brio.dll "$work/"
# A bound on the player's life (real milliseconds after its window opened); the step stops
# recording once the player has played the clip out.
printf "%s\n" "60000 quit" >"$work/script.txt"

recording=demo/played_brio.wav
rm -f "$recording"
demo_spawn parec -d "${SUITE_SOUND_SINK:-suite}.monitor" --file-format=wav --format=s16le --rate=44100 --channels=2 \
  "$recording"
recorder=$!
for _ in $(seq 1 100); do [ -s "$recording" ] && break; sleep 0.1; done

# (Wine's virtual desktop, which would draw the caption, does not open on this virtual display:
# the picture shows the window's client area, as Wine places it near the top left corner.)
demo_player standin --clock device --dsp "$work/dsp_brio.dll" --script "$work/script.txt" "$work/clip.wav"
sleep 4
if player=$(wait_window_holding Winamp 60); then
  shot_windows demo/standin_player.png "$player"
else
  echo "standin demo: the player's window was not found; no picture" >&2
fi
# Bounded: the clip plays in real time, whichever way 32-bit code runs.
for _ in $(seq 1 240); do grep -q '^end of playlist' "$work/log.txt" && break; sleep 0.5; done
kill -INT "$recorder" 2>/dev/null || true
wait "$recorder" 2>/dev/null || true
grep -E '^(play|sound|no sound|end of playlist)' "$work/log.txt" || true
echo "recording: $recording"
# (the player, still open, is ended with the step)
