#!/usr/bin/env bash
# Demo step of ./run demo: the demo clip through dsp_brio with its defaults and with settings a
# listener hears at once (reverb, pitch shift, slow-down, wide stereo); then pictures of the About
# box (the plug-in's configuration) and of the remote control paired with the playing plug-in.
set -euo pipefail
source "$ROOT/tests/wine_support/demo_step.sh"
need_demo_clip dsp_brio

# Renders demo/clip.wav through a private copy of the plug-in whose settings file holds the
# given keys (the rest keep their defaults), so dist/ keeps no settings file.
render() { # output name, key=value...
  local name=$1; shift
  local dir="$work/$name"
  mkdir -p "$dir"
  cp Plugins/dsp_brio.dll "$dir/"
  { printf '[Brio]\r\n'; for kv in "$@"; do printf '%s\r\n' "$kv"; done; } >"$dir/plugin.ini"
  standin render --stats --dsp "$dir/dsp_brio.dll" demo/clip.wav "demo/$name.wav"
}

render brio_defaults
render brio_cathedral RVBAmount=13000 RVBLength=12500 RVB3D=1 QGain=10000
render brio_fifth_up PSSemitones=19 RVBAmount=0
render brio_octave_down PSSemitones=0 RVBAmount=0
render brio_slow_same_pitch Speed=12582912 PSSemitones=16 PSCents=198 RVBAmount=0
render brio_slow_down Speed=12582912 RVBAmount=0
render brio_wide SEAmount=1450 RVBAmount=0 QGain=14500

# The pictures: a long clip plays in real time through a private copy of the plug-in with its
# configuration open (the About box); the remote control, started beside it, pairs with it.
wine_frames on
mkdir -p "$work/shots"
cp Plugins/dsp_brio.dll Plugins/briorc.exe "$work/shots/"
standin democlip "$work/long.wav" 120 >/dev/null
demo_spawn wine tools/standin.exe render --realtime --config --dsp "$work/shots/dsp_brio.dll" "$work/long.wav" "$work/shots/out.wav" \
  >/dev/null 2>&1
if about=$(wait_window "About Brio" 300); then
  shot_windows demo/brio_about.png "$about"
  demo_spawn wine "$work/shots/briorc.exe" >/dev/null 2>&1
  if remote=$(wait_window "Brio Remote Control" 300); then
    sleep 5  # the sliders follow the playing plug-in
    shot_windows demo/briorc.png "$remote"
  else
    echo "dsp_brio demo: the remote control did not appear; no picture" >&2
  fi
else
  echo "dsp_brio demo: the About box did not appear; no pictures" >&2
fi
