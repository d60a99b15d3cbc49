#!/usr/bin/env bash
# Demo step of ./run demo: the suite's installer (dist/plugin_suite_setup.exe) as a user starts it:
# its components page (dist/demo/installer_components.png) and, after Next, its folder page
# (dist/demo/installer_folder.png). It installs nothing: it is ended on the folder page.
set -euo pipefail
source "$ROOT/tests/wine_support/demo_step.sh"
[ -f plugin_suite_setup.exe ] || { echo "installer demo: no plugin_suite_setup.exe in dist/; no pictures"; exit 0; }

wine_frames on
demo_spawn wine plugin_suite_setup.exe >/dev/null 2>&1
if ! setup=$(wait_window_holding "Winamp plug-in suite Setup" 300); then
  echo "installer demo: the installer's window did not appear; no pictures" >&2
  exit 0
fi
shot_when_still demo/installer_components.png "$setup"
# Next (at 365, 333 of the 503 x 358 window, in dialog units that scale with it), then the
# folder page once the window has changed.
read -r x y w h <<<"$(window_box "$setup")"
xdotool mousemove $((x + w * 365 / 503)) $((y + h * 333 / 358)) click 1
for _ in $(seq 1 240); do
  shot_windows "$work/now.png" "$setup" >/dev/null
  compare -metric AE demo/installer_components.png "$work/now.png" null: 2>/dev/null || break
  sleep 0.5
done
shot_when_still demo/installer_folder.png "$setup"
