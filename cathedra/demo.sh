#!/usr/bin/env bash
# Demo step of ./run demo: the demo clip through cathedra with a generated impulse response,
# once at full rate and once with the 22 kHz switch, each through a private copy of the plug-in
# with its own settings (dist/ keeps no settings file; a failed render leaves no output). The
# first render plays in real time with the setup dialog open, for its picture; another one opens
# the About box from it.
set -euo pipefail
source "$ROOT/tests/wine_support/demo_step.sh"
need_demo_clip cathedra
python3 "$ROOT/cathedra/make_impulse_response.py" demo/cathedra_ir.wav 0.45
ir=$(winepath -w "$DIST/demo/cathedra_ir.wav")

# A private copy of the plug-in in $work/NAME whose settings hold the impulse response and the
# given mix, gain and half-rate switch.
plugin_copy() { # name mix gain half-rate
  mkdir -p "$work/$1"
  cp Plugins/dsp_cathedra.dll "$work/$1/"
  printf '[Cathedra]\r\nCathFile=%s\r\nCathMix=%s\r\nCathGain=%s\r\nCathForceHalfRate=%s\r\n' \
    "$ir" "$2" "$3" "$4" >"$work/$1/plugin.ini"
}

plugin_copy hall 70 100 0
config_render cathedra "Cathedra Module Setup" 2 cathedra_setup.png cathedra_hall.wav \
  --stats --dsp "$work/hall/dsp_cathedra.dll" demo/clip.wav

# The About box, from the setup dialog's About button (control 1013).
config_window_shot cathedra "About Cathedra" cathedra_about.png --click 1013@0.5 \
  --dsp "$work/hall/dsp_cathedra.dll"

plugin_copy hall_22k 70 100 1
standin render --stats --dsp "$work/hall_22k/dsp_cathedra.dll" demo/clip.wav "$work/cathedra_hall_22k.wav"
mv "$work/cathedra_hall_22k.wav" demo/cathedra_hall_22k.wav
