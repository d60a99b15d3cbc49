# Sourced first by every demo step of ./run demo (bash, `set -euo pipefail`, run with ROOT, DIST and
# WIN exported and the display and wine server up). It enters dist/ and gives the step:
#   $work              a fresh folder, removed at the end
#   demo_spawn CMD...  starts a program in the background ($! is its id); it is ended at the end
#   demo_pids          the programs started so (a step may add its own)
#   standin ARGS...    the stand-in of dist/
#   need_demo_clip STEP  stops the step with a clear message when ./run demo made no clip
#   config_render ...  a real-time render with the plug-in's configuration window and its picture
#   config_window_shot ...  the picture of a window that a press in the configuration opens
# and the picture helpers of window_shots.sh; Wine's own frames, when a step turned them on, are
# turned off again at the end.
cd "$DIST"
source "$ROOT/tests/wine_support/window_shots.sh"
work=$(mktemp -d)
demo_pids=()
demo_cleanup() {
  local pid
  for pid in "${demo_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -z "${wine_frames_on:-}" ] || wine_frames off
  rm -rf "$work"
}
trap demo_cleanup EXIT

demo_spawn() {
  "$@" &
  demo_pids+=($!)
}

standin() { wine tools/standin.exe "$@"; }

need_demo_clip() { # step
  [ -f demo/clip.wav ] || { echo "$1 demo: no demo/clip.wav (./run demo makes it)" >&2; exit 1; }
}

# Renders an input through a plug-in in real time with its configuration window open,
# takes a picture of that window (titled TITLE) SETTLE seconds after it appears, and moves the
# rendered OUTPUT from $work to demo/ once the render has succeeded; a failed render ends the step.
config_render() { # step title settle picture.png output.wav render-args... (input last)
  local step=$1 title=$2 settle=$3 picture=$4 output=$5 pid setup status=0
  shift 5
  wine_frames on
  wine tools/standin.exe render --realtime --config "$@" "$work/$output" &
  pid=$!
  demo_pids+=("$pid")
  if setup=$(wait_window "$title" 300); then
    sleep "$settle"
    shot_windows "demo/$picture" "$setup"
  else
    echo "$step demo: the window \"$title\" did not appear; no picture" >&2
  fi
  wait "$pid" || status=$?
  [ "$status" = 0 ] || { echo "$step demo: the render failed" >&2; exit "$status"; }
  mv "$work/$output" "demo/$output"
}

# Plays a long clip through a plug-in in real time with its configuration open, as the render
# arguments press its controls (--click), and takes a picture of the window titled TITLE that a
# press opens, once it has finished drawing; then the render is ended (its sound is not kept), so
# the clip's length only bounds how long the window may take to come where 32-bit code is emulated.
config_window_shot() { # step title picture.png render-args...
  local step=$1 title=$2 picture=$3 pid window
  shift 3
  # Four minutes of silence, made natively (quick whichever way 32-bit code runs).
  [ -f "$work/long_clip.wav" ] || sox -n -r 44100 -c 2 -b 16 "$work/long_clip.wav" trim 0 240
  wine_frames on
  wine tools/standin.exe render --realtime --config "$@" "$work/long_clip.wav" "$work/unkept.wav" >/dev/null 2>&1 &
  pid=$!
  demo_pids+=("$pid")
  if window=$(wait_window "$title" 300); then
    shot_when_still "demo/$picture" "$window"
  else
    echo "$step demo: the window \"$title\" did not appear; no picture" >&2
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$work/unkept.wav"
}
