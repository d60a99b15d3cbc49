#!/usr/bin/env bash
# Demo step of ./run demo: flashtool with a payload packed by flashpack, against the modem simulator
# on COM1, as an operator sees it: the form while it flashes the main image
# (dist/demo/flashtool_flash.png) and its About box (dist/demo/flashtool_about.png), and a modem
# built for another country, where the program shows its error box (dist/demo/flashtool_failure.png).
set -euo pipefail
source "$ROOT/tests/wine_support/demo_step.sh"
modemsim=$WIN/flashtool/win32/tests/modemsim
if [ ! -x "$modemsim" ]; then
  echo "flashtool demo: no modem simulator in $WIN; no pictures"
  exit 0
fi

# An Intel HEX image of SIZE random bytes (16-byte records, extended addresses past 64 KB).
hex_image() { # out size seed
  python3 - "$@" <<'PY'
import random, sys
out, size, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
lines = []
def record(kind, address, data):
    body = bytes([len(data), address >> 8, address & 0xFF, kind]) + data
    lines.append(':' + body.hex().upper() + '%02X' % (-sum(body) & 0xFF))
for at in range(0, size, 16):
    if at and at % 0x10000 == 0:
        record(4, 0, bytes([0, at >> 16]))
    record(0, at & 0xFFFF, bytes(rng.randrange(256) for _ in range(min(16, size - at))))
record(1, 0, b'')
open(out, 'w', newline='').write('\r\n'.join(lines) + '\r\n')
PY
}
# The main image is long enough to be seen uploading.
hex_image "$work/boot.hex" 2048 1
hex_image "$work/main.hex" 70000 2

wine flashtool/flashpack.exe --exe flashtool/flashtool.exe --out "$work/flash_upgrade.exe" \
  --maker "Orvane Tallis" --built-for "Demo bench" --language english --date 2001-02-03T04:05:06 \
  --boot "$work/boot.hex" --boot-model OTB1 --main "$work/main.hex" --main-model OTM1 --country 16 >/dev/null

# COM1..COM4 of the prefix lead to links in $work; only COM1 gets a modem.
python3 - "$work" <<PY
import os, sys
sys.path.insert(0, "$ROOT/flashtool/win32/tests")
import e2e_driver
e2e_driver.map_ports(sys.argv[1], dict(os.environ))
PY

# Starts the simulator on COM1 with SCENARIO, then the packed program in $work, and waits until
# the program has identified the modem. Sets `form` to the form's X window; status 1 when it did
# not come. (Not run in a subshell: the processes it starts go into `demo_pids`.)
start_flash() { # scenario
  rm -rf "$work/rec" "$work/com1"
  "$modemsim" --scenario "$1" --link "$work/com1" --record "$work/rec" --product "OTB1/OTM1 V.92" \
    --lifetime 900 --rx-timeout 30000 >"$work/modemsim.out" 2>&1 &
  demo_pids+=($!)
  local t
  for t in $(seq 1 50); do [ -L "$work/com1" ] && break; sleep 0.2; done
  # No sound card here: the warning sound plays to no device.
  (cd "$work" && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv=" \
    exec wine flash_upgrade.exe >/dev/null 2>&1) &
  demo_pids+=($!)
  form=$(wait_window "Orvane Tallis Upgrade Program" 300) || return 1
  for t in $(seq 1 300); do grep -q '^ATI3' "$work/rec/commands.log" 2>/dev/null && break; sleep 1; done
  sleep 10  # the other three ports and the summary
}
stop_all() {
  local p
  for p in "${demo_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${demo_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  demo_pids=()
}
click_flash() { click_client "$1" "$(dpx 492)" "$(dpx 418)" "$(dpx 243)" "$(dpx 400)"; }  # the FLASH! button

wine_frames on
if start_flash normal; then
  click_flash "$form"
  for _ in $(seq 1 600); do
    [ "$(stat -c %s "$work/rec/upload-2.hex" 2>/dev/null || echo 0)" -gt 40000 ] && break
    sleep 0.5
  done
  shot_windows demo/flashtool_flash.png "$form"
  # The About box, from the menu bar's second item (the bar lies just above the client area).
  click_client "$form" "$(dpx 492)" "$(dpx 418)" "$(dpx 55)" "-$(dpx 10)"
  if about=$(wait_window "About" 300); then
    shot_when_still demo/flashtool_about.png "$about"
  else
    echo "flashtool demo: the About box did not appear; no picture of it" >&2
  fi
else
  echo "flashtool demo: the form did not appear; no picture of a flash" >&2
fi
stop_all

if start_flash wrong-country; then
  click_flash "$form"
  if box=$(wait_window "Error" 300); then
    sleep 2
    shot_windows demo/flashtool_failure.png "$form" "$box"
  else
    echo "flashtool demo: the error box did not appear; no picture of a failure" >&2
  fi
else
  echo "flashtool demo: the form did not appear; no picture of a failure" >&2
fi
stop_all
