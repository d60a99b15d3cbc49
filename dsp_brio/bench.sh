#!/usr/bin/env bash
# Benchmark step of ./run bench: dsp_brio's throughput as real-time factors (seconds of 44.1 kHz
# stereo audio per second of processing) on a 60 s clip, natively and as the win32 DLL in the
# stand-in player under Wine, next to SoX running a comparable chain on the same clip.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
standin() { wine "$DIST/tools/standin.exe" "$@"; }

# (b): wider stereo, +200 cents, reverb with 3D and inversion, dither, speed 0.75.
EVERY_SECTION="SEAmount=1536 PSSemitones=14 PSCents=100 PSSweep=8192 RVBAmount=12000 RVBLength=9000
RVB3D=1 RVBInv=1 QGain=11000 QDither=1 Bypass=0 Speed=12582912"

# A private copy of the plug-in per setting, its settings file beside it.
plugin_copy() { # dir, key=value...
  local dir=$1; shift
  mkdir -p "$dir"
  cp "$DIST/Plugins/dsp_brio.dll" "$dir/"
  { printf '[Brio]\r\n'; for kv in "$@"; do printf '%s\r\n' "$kv"; done; } >"$dir/plugin.ini"
}

standin democlip clip60.wav 60 >/dev/null
plugin_copy defaults
# shellcheck disable=SC2086
plugin_copy every $EVERY_SECTION

# The machine is shared, so every figure is the best of three runs: the least disturbed one
# comes closest to what one core can do.
wine_factor() { # plugin dir
  local run
  for run in 1 2 3; do
    standin render --stats --dsp "$1/dsp_brio.dll" clip60.wav "out_$1.wav" | tr -d '\r' |
      sed -n 's/^realtime x\([0-9.]*\)$/\1/p'
  done | sort -g | tail -1
}

native_factor() { # benchmark name
  "$NATIVE/dsp_brio/bench_brio" --benchmark_filter="$1" --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="$1" 'index($1, name) && !/_(mean|median|stddev|cv)"/ { print $NF + 0 }' | sort -g | tail -1
}

# SoX's chain: remix as the enhancer (k = 0.5), pitch +100 cents, reverb, -3.77 dB, dither.
sox_factor() {
  local run t
  for run in 1 2 3; do
    t=$( { TIMEFORMAT='%3U %3S'; time sox -q clip60.wav sox_out.wav remix 1v1,2v0.5 2v1,1v0.5 pitch 100 reverb \
      gain -3.77 dither >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }')
    awk -v t="$t" 'BEGIN { printf "%.1f\n", 60 / t }'
  done | sort -g | tail -1
}

native_a=$(native_factor BM_BrioDefaults)
native_b=$(native_factor BM_BrioEverySection)
wine_a=$(wine_factor defaults)
wine_b=$(wine_factor every)
sox=$(sox_factor)

# Under qemu's emulation (see ./run) the win32 column is no CPU figure: mark it so.
wine_column="win32 (Wine)"
[ "${SUITE_32BIT:-native}" = emulated ] && wine_column="win32 EMULATED"
awk -v na="$native_a" -v nb="$native_b" -v wa="$wine_a" -v wb="$wine_b" -v sx="$sox" -v wc="$wine_column" 'BEGIN {
  printf "dsp_brio throughput on a 60 s clip, real-time factors (audio seconds per processing second)\n"
  printf "  %-46s %10s %14s\n", "", "native", wc
  printf "  %-46s %9.0fx %13.0fx\n", "(a) default settings", na, wa
  printf "  %-46s %9.0fx %13.0fx   target >= 600x / 400x\n", "(b) every section, +200 cents, dither, 0.75x", nb, wb
  printf "  %-46s %9.1fx\n", "SoX: remix, pitch 100, reverb, gain, dither", sx
  printf "  %-46s %9.1fx %13.1fx   target >= 6x\n", "(b) compared with SoX", nb / sx, wb / sx
  if (wc ~ /EMULATED/) printf "  (the win32 figures ran under qemu user-mode emulation, about 20x slower: not comparable)\n"
}'
