#!/usr/bin/env bash
# Demo step of ./run demo: the demo clip through zandor, with a pad sound played from the setup
# dialog while the music runs. The pad is a short plucked chord the demo synthesises; it sits
# beside a private copy of the plug-in as fx01.wav and is bound to pad "1" in its settings, so
# dist/ keeps no settings, sound or recording file, and a failed render leaves no output. A picture
# of the setup dialog is taken while the music runs, and one of the About box it opens.
set -euo pipefail
source "$ROOT/tests/wine_support/demo_step.sh"
need_demo_clip zandor
cp Plugins/dsp_zandor.dll "$work/"

python3 - "$work/fx01.wav" <<'PY'
import math, struct, sys
rate, seconds = 44100, 0.35
frames = int(rate * seconds)
out = bytearray()
for i in range(frames):
    t = i / rate
    env = math.exp(-t * 9.0) * min(1.0, i / 64)
    v = sum(math.sin(2 * math.pi * f * t) / (k + 1) for k, f in enumerate((220.0, 277.18, 329.63, 440.0)))
    out += struct.pack('<h', int(max(-1.0, min(1.0, 0.45 * env * v)) * 32767))
header = (b'RIFF' + struct.pack('<I', 36 + len(out)) + b'WAVE' + b'fmt ' +
          struct.pack('<IHHIIHH', 16, 1, 1, rate, rate * 2, 2, 16) + b'data' + struct.pack('<I', len(out)))
open(sys.argv[1], 'wb').write(header + out)
PY
cp "$work/fx01.wav" demo/zandor_pad_sound.wav

# Pad 1 repeats every 500 ms (delay position 13495), each echo at 60 %, music at 80 %.
pad=$(winepath -w "$work/fx01.wav")
printf '[Zandor]\r\nFX01=%s\r\nFXMultiple=1\r\nFXDelay=13495,0\r\nFXFalloff=60\r\nFXMixVolume=80\r\n' "$pad" \
  >"$work/plugin.ini"
# Press pad "1" (control 1101) at 1.5 s and the pause button X (control 1140) at 6 s. Real time,
# so the dialog acts on each press as it would for a person.
# The picture is taken past the press of pad 1.
config_render zandor "FX Module Setup" 3 zandor_setup.png zandor_pad.wav \
  --click 1101@1.5 --click 1140@6 --dsp "$work/dsp_zandor.dll" demo/clip.wav
# The About box, from the setup dialog's About button (control 1019).
config_window_shot zandor "About Zandor" zandor_about.png --click 1019@0.5 --dsp "$work/dsp_zandor.dll"
