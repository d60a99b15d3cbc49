#!/usr/bin/env bash
# Demo step of ./run demo: the stand-in plays the demo clip with vis_lumen as its visualization;
# the clip has a tagged lyrics file beside it, and a screenshot of the lyrics window with the
# line being sung highlighted goes to dist/demo/vislumen.png, and one of the Configuration dialog
# to dist/demo/vislumen_config.png (copies are kept in docs/).
set -euo pipefail
source "$ROOT/tests/wine_support/demo_player.sh"

mkdir -p "$work/Plugins"
demo_clip "$work/song.wav" 40
cp Plugins/vis_lumen.dll "$work/Plugins/"
# A fixed place and size for the picture (no centring, no automatic resizing).
printf '[Zovede Duzuvirar]\r\nScreen_x=460\r\nScreen_y=200\r\nClient_width=360\r\nClient_height=250\r\nCenterWindow=00\r\nAutoResize=0\r\n' \
  >"$work/Plugins/plugin.ini"
printf '%s\r\n' "[ti:Demo clip]" "" "[00:00]Morning light across the water" "[00:02]Every note a little brighter" \
  "[00:04]Hold the line and sing it slower" "[00:06]Till the echo answers back" "" \
  "[00:08][00:20]Oh, the chorus comes around" "[00:10][00:22]Every voice a little louder" \
  "[00:12][00:24]Count the seconds, count them down" "" "[00:14]Evening falls across the water" \
  "[00:16]Every light a little farther" "[00:18]Keep the time and let it wander" >"$work/song.TXT"
printf '%s\n' "90000 quit" >"$work/script.txt"
: >"$work/Winamp.m3u"  # the player's playlist file, written on request; it must exist and be writable

# Wine draws the windows' frames and captions (there is no window manager to draw them).
wine_frames on
# The player is given the song's Windows path; its title shows that path, from which the plug-in
# derives the lyrics file.
demo_player vislumen --clock silent --title path --vis "$work/Plugins/vis_lumen.dll" \
  --script "$work/script.txt" "$(winpath "$work/song.wav")"
# Some seconds into the song (the plug-in starts late where Wine runs emulated), a tagged line
# is highlighted.
sleep 25
if lyrics=$(wait_window_holding "Quilla's Zovede Duzuvirar" 60); then
  shot_windows demo/vislumen.png "$lyrics"
else
  echo "vislumen demo: the lyrics window was not found; no picture" >&2
fi
# The Configuration dialog, from the player's Config button (at 344, 52 of its 404 x 112 client
# area, 52 x 24).
if player=$(wait_window_holding " - Winamp" 60); then
  click_client "$player" "$(dpx 404)" "$(dpx 112)" "$(dpx 370)" "$(dpx 64)"
  if config=$(wait_window Configuration 300); then
    shot_when_still demo/vislumen_config.png "$config"
  else
    echo "vislumen demo: the Configuration dialog did not appear; no picture of it" >&2
  fi
else
  echo "vislumen demo: the player's window was not found; no picture of the Configuration dialog" >&2
fi
