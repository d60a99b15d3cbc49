#!/usr/bin/env bash
# Demo step of ./run demo: vis_glaze in the stand-in player while it plays the demo clip, mono and
# stereo modules in a few styles, its property sheet and its profiles dialog; screenshots of the
# analyzer docked under the player's window and of those two go to dist/demo/glaze_*.png.
set -euo pipefail
source "$ROOT/tests/wine_support/demo_step.sh"

usage=$(wine tools/standin.exe 2>&1 || true)
if [[ "$usage" != *--vis-module* ]]; then
  echo "vis_glaze: this stand-in cannot host visualization plug-ins; no screenshots"
  exit 0
fi
# A clip long enough to be still playing when the pictures are taken (the player starts slowly
# where 32-bit code runs emulated).
wine tools/standin.exe democlip "$work/clip.wav" 40 >/dev/null

# Position and size of an X window (by exact title): "x y w h", empty when there is none.
geometry_of() {
  xwininfo -name "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { if (w) print x, y, w, h }'
}
# The player's window: its title ends in "Winamp" or holds "Winamp [".
player_geometry() {
  local id
  id=$(xwininfo -root -tree 2>/dev/null | awk '/"[^"]*Winamp[^"]*"/ && !/Specturm/ { print $1; exit }')
  [ -n "$id" ] && xwininfo -id "$id" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { if (w) print x, y, w, h }'
}
wait_for() { # title, seconds
  local t
  for t in $(seq 1 "$2"); do
    [ -n "$(geometry_of "$1")" ] && return 0
    sleep 1
  done
  return 1
}

# A private copy of the plug-in whose "Current Settings" hold the given keys (the tables are the
# built-in ones, taken from the files the first run made).
plugin_copy() { # dir, key=value...
  local dir=$1; shift
  mkdir -p "$dir"
  cp Plugins/vis_glaze.dll "$dir/"
  if [ -f "$work/base/vis_glaze.dat" ]; then
    head -c 5121 "$work/base/vis_glaze.dat" >"$dir/vis_glaze.dat"
    { printf '[Classic Analyzer]\r\nNumber of Profiles=1\r\n1=Current Settings\r\n[Current Settings]\r\n'
      for kv in "$@"; do printf '%s\r\n' "$kv"; done; } >"$dir/vis_glaze.ini"
  fi
}

# Plays the clip with the plug-in in `dir`, module `module`, and saves the player with the
# analyzer under it as demo/glaze_<name>.png.
shot() { # name, dir, module
  local name=$1 dir=$2 module=$3 title g p
  title="Classic Specturm Analyzer"
  [ "$module" = 1 ] && title="Classic Stereo Specturm Analyzer"
  wine tools/standin.exe play --vis "$dir/vis_glaze.dll" --vis-module "$module" "$work/clip.wav" >/dev/null 2>&1 &
  player_pid=$!
  demo_pids+=("$player_pid")
  if ! wait_for "$title" 180; then
    echo "vis_glaze: the analyzer window did not appear for $name"
    kill "$player_pid" 2>/dev/null || true
    player_pid=""
    return 0
  fi
  sleep 5  # let the music and the bars get going
  g=$(geometry_of "$title")
  p=$(player_geometry || true)
  import -window root "$work/root.png"
  # The player and the analyzer together (the analyzer alone when the player is not found).
  read -r ax ay aw ah <<<"$g"
  if [ -n "$p" ]; then
    read -r px py pw ph <<<"$p"
    local x0=$((ax < px ? ax : px)) y0=$((ay < py ? ay : py))
    local x1=$((ax + aw > px + pw ? ax + aw : px + pw)) y1=$((ay + ah > py + ph ? ay + ah : py + ph))
    convert "$work/root.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "demo/glaze_$name.png"
  else
    convert "$work/root.png" -crop "${aw}x${ah}+$ax+$ay" +repage "demo/glaze_$name.png"
  fi
  echo "vis_glaze: demo/glaze_$name.png"
  if [ "$name" = default ]; then
    # The property sheet from the pop-up menu ("&Properties...").
    xdotool mousemove $((ax + aw / 2)) $((ay + ah / 2)) click 3
    sleep 2
    xdotool key p
    if wait_for_sheet; then
      sleep 3
      import -window "$(xwininfo -root -tree | awk '/Vizozir Idovuvuz Arazezoz/ { print $1; exit }')" \
        "demo/glaze_properties.png" && echo "vis_glaze: demo/glaze_properties.png"
    fi
  fi
  kill "$player_pid" 2>/dev/null || true
  wait "$player_pid" 2>/dev/null || true
  player_pid=""
  sleep 2
}
wait_for_sheet() {
  local t
  for t in $(seq 1 120); do
    xwininfo -root -tree 2>/dev/null | grep -q 'Vizozir Idovuvuz Arazezoz' && return 0
    sleep 1
  done
  return 1
}

# First run: the built-in defaults (the plug-in makes both files).
mkdir -p "$work/base"
cp Plugins/vis_glaze.dll "$work/base/"
shot default "$work/base" 0

plugin_copy "$work/stereo" "BackgroundDraw=4" "Effect=2" "BarColourStyle=3" "Window Height=90"
shot stereo_reflection "$work/stereo" 1
plugin_copy "$work/mirror" "BackgroundDraw=3" "Effect=1" "BarColourStyle=4" "Bar Width=2" "X-Spacing=1"
shot mirror_elevator "$work/mirror" 0
plugin_copy "$work/smoke" "Effect=5" "Bar Width=1" "X-Spacing=1" "PeakColourStyle=2" "Peak Effect=5"
shot smoke_sparks "$work/smoke" 0

# The profiles dialog from the pop-up menu ("Pro&files..."), in a run of its own where Wine draws
# the frames (the pictures above keep the player's look without them).
wine_frames on
wine tools/standin.exe play --vis "$work/base/vis_glaze.dll" "$work/clip.wav" >/dev/null 2>&1 &
demo_pids+=($!)
if analyzer=$(wait_window "Classic Specturm Analyzer" 180); then
  read -r ax ay aw ah <<<"$(window_box "$analyzer")"
  xdotool mousemove $((ax + aw / 2)) $((ay + ah / 2)) click 3
  sleep 2
  xdotool key f
  if profiles=$(wait_window Profiles 120); then
    shot_when_still demo/glaze_profiles.png "$profiles"
  else
    echo "vis_glaze: the profiles dialog did not appear; no picture of it"
  fi
else
  echo "vis_glaze: the analyzer window did not appear for the profiles dialog"
fi
