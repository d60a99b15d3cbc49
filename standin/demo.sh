#!/usr/bin/env bash
# Demo step of ./run demo: the stand-in as a player, playing the demo clip through dsp_brio, and a
# screenshot of its window (dist/demo/standin_player.png; a copy is kept in docs/ for the README).
set -euo pipefail
cd "$DIST"
work=$(mktemp -d)
player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wine tools/standin.exe democlip "$work/clip.wav" 30 >/dev/null
cp Plugins/dsp_brio.dll "$work/"
cp tools/standin.exe "$work/Winamp.exe"
# Play for a while, then close by itself (times are real milliseconds after the window opened).
printf "%s\n" "12000 quit" >"$work/script.txt"

# (Wine's virtual desktop, which would draw the caption, does not open on this virtual display:
# the picture shows the window's client area, as Wine places it near the top left corner.)
wine "$work/Winamp.exe" play --clock silent \
  --dsp "$work/dsp_brio.dll" --script "$work/script.txt" --log "$work/log.txt" "$work/clip.wav" \
  >"$work/out.txt" 2>&1 &
player_pid=$!

# Wait (bounded; emulated Wine is slow) until the clip has played for a few seconds.
for _ in $(seq 1 600); do
  grep -q '^play 1 ' "$work/log.txt" 2>/dev/null && break
  sleep 0.5
done
grep -q '^play 1 ' "$work/log.txt" || { cat "$work/out.txt"; echo "standin demo: the player did not start" >&2; exit 1; }
sleep 4
import -window root -crop 412x138+0+0 +repage demo/standin_player.png
echo "screenshot: demo/standin_player.png"
wait "$player_pid" || true
player_pid=""
grep -E '^(play|sound|no sound)' "$work/log.txt" || true
