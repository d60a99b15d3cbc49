# Screenshots of Wine windows for the demo steps (source this file). They need the virtual display
# and the wine server that ./run demo starts.
#
# The virtual display has no window manager, so nothing draws window frames and captions. Wine
# draws them itself (in the style of the system) when its X11 driver is told that windows are not
# decorated by a window manager; `wine_frames on` sets that for programs started afterwards and
# `wine_frames off` takes it back, so the other demo steps see the display as before. A step that
# switches it on switches it off again in its EXIT trap.
# (Wine's virtual desktop would draw them too, but under qemu its desktop process dies as it starts
# and the program's window creation fails with X BadWindow.)
#
# Wine draws captions in Tahoma, which the prefix lacks (under qemu, Wine breaks with its own faces
# in the prefix), so they came out in a fixed-pitch fallback. While frames are on, Tahoma stands for
# Liberation Sans, which is close to it. Only then: with that face in place for good, vislumen under
# a Traditional Chinese system dies in Wine under qemu with an illegal instruction.
FONT_SUBSTITUTES='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
wine_frames() { # on|off
  if [ "$1" = on ]; then
    wine_frames_on=1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1
    wine reg add "$FONT_SUBSTITUTES" /v Tahoma /d 'Liberation Sans' /f </dev/null >/dev/null 2>&1
  else
    wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Decorated /f </dev/null >/dev/null 2>&1 || true
    wine reg delete "$FONT_SUBSTITUTES" /v Tahoma /f </dev/null >/dev/null 2>&1 || true
    wine_frames_on=""
  fi
}

# The X window of the first visible top-level window that PICK, an awk program over the lines of
# `xwininfo -root -tree` (given the text as t), prints; waits up to SECONDS (emulated Wine starts
# slowly). Prints its id; status 1 when none came.
wait_picked_window() { # pick text seconds
  local n id
  for n in $(seq 1 "$3"); do
    id=$(xwininfo -root -tree 2>/dev/null | awk -v t="$2" "$1")
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    sleep 1
  done
  return 1
}

# The window whose title is exactly TITLE.
wait_window() { # title seconds
  wait_picked_window 'index($0, t) { print $1; exit }' "\"$1\":" "$2"
}

# The first window whose title holds TEXT (a title that follows the song).
wait_window_holding() { # text seconds
  wait_picked_window '{ s = index($0, "\""); e = index($0, "\":") }
    s && e > s && index(substr($0, s, e - s), t) { print $1; exit }' "$1" "$2"
}

# "x y w h" of an X window on the screen.
window_box() { # id
  xwininfo -id "$1" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# Saves the smallest part of the screen that holds all the windows given (frames included), as the
# screen shows it, to OUT.png.
shot_windows() { # out.png id...
  local out=$1 id x y w h x0=100000 y0=100000 x1=0 y1=0
  shift
  for id in "$@"; do
    read -r x y w h <<<"$(window_box "$id")"
    ((x < x0)) && x0=$x
    ((y < y0)) && y0=$y
    ((x + w > x1)) && x1=$((x + w))
    ((y + h > y1)) && y1=$((y + h))
  done
  ((x0 < 0)) && x0=0
  ((y0 < 0)) && y0=0
  import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$out"
  echo "screenshot: $out"
}

# A length in pixels of a window designed at 96 dpi, on the demo's screen (SUITE_DPI, default 96).
dpx() { echo $(($1 * ${SUITE_DPI:-96} / 96)); }

# Clicks at client coordinates (x, y) of a top-level window drawn with its frame (wine_frames on):
# the client area sits above the bottom border, which is as wide as the side borders.
click_client() { # id client-width client-height x y
  local wx wy ww wh border
  read -r wx wy ww wh <<<"$(window_box "$1")"
  border=$(((ww - $2) / 2))
  xdotool mousemove $((wx + border + $4)) $((wy + wh - border - $3 + $5)) click 1
}

# Like shot_windows, once the windows have finished drawing: pictures are taken until two in a row
# are the same (bounded; the last one stays), so a dialog still painting its controls, however
# slowly 32-bit code runs, is not caught half drawn.
shot_when_still() { # out.png id...
  local out=$1 previous t
  shift
  previous=$(mktemp --suffix=.png)
  shot_windows "$previous" "$@" >/dev/null
  for t in $(seq 1 60); do
    sleep 0.5
    shot_windows "$out" "$@" >/dev/null
    compare -metric AE "$previous" "$out" null: 2>/dev/null && break
    cp "$out" "$previous"
  done
  rm -f "$previous"
  echo "screenshot: $out"
}
