#!/usr/bin/env bash
# Demo step of ./run demo: the demo clip, and the same clip through dsp_brio.
set -euo pipefail
cd "$DIST"
standin() { wine tools/standin.exe "$@"; }
standin democlip demo/clip.wav 8
# Rendering uses the plug-in's settings file; start from the defaults and leave no trace in dist/.
rm -f Plugins/plugin.ini
standin render --stats --dsp Plugins/dsp_brio.dll demo/clip.wav demo/brio_defaults.wav
rm -f Plugins/plugin.ini
