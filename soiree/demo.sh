#!/usr/bin/env bash
# Demo step of ./run demo: two stand-ins play as players, soiree.exe asks which one to control,
# starts with five generated songs in its main list and runs its party loop over the first two;
# the pictures of the player selection, the main window, the About box, the alarm and the
# scheduler go to dist/demo/soiree_*.png (copies are kept under docs/).
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Without a window manager on the virtual display Wine draws no title bars; for the picture it
# draws them itself (the setting is taken back afterwards).
x11='HKCU\Software\Wine\X11 Driver'
wine reg add "$x11" /v Managed /d N /f >/dev/null 2>&1 || true
restore() { wine reg delete "$x11" /v Managed /f >/dev/null 2>&1 || true; rm -rf "$out"; }
trap restore EXIT
# The driver lives in the build tree; it finds standin.exe and soiree.exe through SUITE_OUT.
SUITE_OUT="$WIN/out" wine "$WIN/out/tools/tests/soiree_demo.exe" "Z:${out//\//\\}"
for picture in "$out"/*.bmp; do
  name=$(basename "$picture" .bmp)
  convert "$picture" "$DIST/demo/$name.png"
  echo "soiree: $DIST/demo/$name.png"
done
