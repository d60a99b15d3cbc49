#!/usr/bin/env bash
# Demo step of ./run demo: the demo clip, and the same clip through dsp_brio with its defaults
# and with settings a listener hears at once (reverb, pitch shift, slow-down, wide stereo).
set -euo pipefail
cd "$DIST"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
standin() { wine tools/standin.exe "$@"; }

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

standin democlip demo/clip.wav 8
render brio_defaults
render brio_cathedral RVBAmount=13000 RVBLength=12500 RVB3D=1 QGain=10000
render brio_fifth_up PSSemitones=19 RVBAmount=0
render brio_octave_down PSSemitones=0 RVBAmount=0
render brio_slow_same_pitch Speed=12582912 PSSemitones=16 PSCents=198 RVBAmount=0
render brio_slow_down Speed=12582912 RVBAmount=0
render brio_wide SEAmount=1450 RVBAmount=0 QGain=14500
