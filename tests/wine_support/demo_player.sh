# Sourced by the demo steps that run the stand-in as the player (bash, `set -euo pipefail`, run from
# ./run demo with DIST, WIN and the display/wine server set up). It gives them:
#   $work                  a fresh folder, removed at the end with every program started below
#   winpath PATH           the Windows path Wine shows for a Unix path (the Unix root is drive Z:)
#   demo_clip PATH SECONDS the demo clip as a WAV file
#   demo_spawn CMD...      starts a program in the background; it is ended at the end
#   demo_player NAME ARGS  starts `standin play ARGS` as $work/Winamp.exe (its log in $work/log.txt)
#                          and waits until the first song plays; NAME names the step in messages
#   demo_shot W H X Y FILE [trim]
#                          saves that part of the display to dist/demo/FILE;
#                          "trim" cuts the black of the empty display around a window
source "$ROOT/tests/wine_support/demo_step.sh"

winpath() { printf 'Z:%s' "${1//\//\\}"; }

demo_clip() { wine tools/standin.exe democlip "$1" "$2" >/dev/null; }


demo_player() {
  local name=$1
  shift
  cp tools/standin.exe "$work/Winamp.exe"
  demo_spawn wine "$work/Winamp.exe" play --log "$work/log.txt" "$@" >"$work/player.txt" 2>&1
  # Bounded wait: where Wine runs emulated the player takes long to start.
  local _
  for _ in $(seq 1 600); do
    grep -q '^play 1 ' "$work/log.txt" 2>/dev/null && return 0
    sleep 0.5
  done
  cat "$work/player.txt" >&2
  echo "$name demo: the player did not start" >&2
  return 1
}

demo_shot() {
  if [ "${6:-}" = trim ]; then
    import -window root -crop "$1x$2+$3+$4" +repage -trim +repage "demo/$5"
  else
    import -window root -crop "$1x$2+$3+$4" +repage "demo/$5"
  fi
  echo "screenshot: demo/$5"
}
