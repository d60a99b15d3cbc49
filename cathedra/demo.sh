#!/usr/bin/env bash
# Demo step of ./run demo: the demo clip through cathedra with a generated impulse response,
# once at full rate and once with the 22 kHz switch.
set -euo pipefail
cd "$DIST"
standin() { wine tools/standin.exe "$@"; }
[ -f demo/clip.wav ] || standin democlip demo/clip.wav 8
python3 "$ROOT/cathedra/make_impulse_response.py" demo/cathedra_ir.wav 0.45
ir=$(winepath -w "$DIST/demo/cathedra_ir.wav")

# The plug-in reads its settings from plugin.ini beside it; leave no trace in dist/.
configure() { # mix gain half-rate
  rm -f Plugins/plugin.ini
  printf '[Cathedra]\r\nCathFile=%s\r\nCathMix=%s\r\nCathGain=%s\r\nCathForceHalfRate=%s\r\n' \
    "$ir" "$1" "$2" "$3" > Plugins/plugin.ini
}
configure 70 100 0
standin render --stats --dsp Plugins/dsp_cathedra.dll demo/clip.wav demo/cathedra_hall.wav
configure 70 100 1
standin render --stats --dsp Plugins/dsp_cathedra.dll demo/clip.wav demo/cathedra_hall_22k.wav
rm -f Plugins/plugin.ini
