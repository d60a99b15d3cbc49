#!/usr/bin/env bash
# Demo step of ./run demo: cuemark beside the stand-in player, which plays the demo clip; the
# editor loads the playing song's lyrics and tags lines as the song goes, and a screenshot of
# its window goes to dist/demo/cuemark.png (a copy is kept in docs/).
set -euo pipefail
cd "$DIST"
work=$(mktemp -d)
player_pid=""
editor_pid=""
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/Plugins"
# Wine sees the Unix root as drive Z:; the player is given the song's Windows path, which is what its
# title and playlist file show.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
wine tools/standin.exe democlip "$work/song.wav" 40 >/dev/null
cp tools/standin.exe "$work/Winamp.exe"
cp Plugins/cuemark.exe "$work/Plugins/"
printf '%s\r\n' "Morning light across the water" "Every note a little brighter" "" \
  "Hold the line and sing it slower" "Till the echo answers back" "" "Oh, the chorus comes around" \
  "Every voice a little louder" >"$work/song.TXT"
printf '%s\n' "120000 quit" >"$work/script.txt"
: >"$work/Winamp.m3u"  # the player's playlist file, written on request; it must exist and be writable

wine "$work/Winamp.exe" play --clock silent --title path --script "$work/script.txt" --log "$work/log.txt" \
  "$(winpath "$work/song.wav")" >"$work/player.txt" 2>&1 &
player_pid=$!
for _ in $(seq 1 600); do
  grep -q '^play 1 ' "$work/log.txt" 2>/dev/null && break
  sleep 0.5
done
grep -q '^play 1 ' "$work/log.txt" || { cat "$work/player.txt"; echo "cuemark demo: the player did not start" >&2; exit 1; }

(cd "$work/Plugins" && exec wine cuemark.exe) >"$work/editor.txt" 2>&1 &
editor_pid=$!
# A driver failure leaves the picture of whatever the window shows; the rest of the demo goes on.
wine "$WIN/out/tools/tests/cuemark_demo_driver.exe" 5 || echo "cuemark demo: the editor could not be driven" >&2
sleep 2
# The form is centred on the 1280 x 1024 display; without a window manager Wine draws no caption.
import -window root -crop 577x455+351+284 +repage demo/cuemark.png
echo "screenshot: demo/cuemark.png"
