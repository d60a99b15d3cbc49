#!/usr/bin/env bash
# Benchmark step of ./run bench: vis_glaze's frame cost (analysis, background and drawing effect
# into the pixel buffer; the copy to the window excluded) at 1920 x 255 pixels, for every effect
# with one- and three-pixel bars, next to a memset + memcpy of the same buffer measured in the
# same run. Figures are CPU milliseconds per frame, the best of three repetitions (the machine
# is shared). Target: at most 0.6 ms per frame for every effect, nothing allocated per frame.
set -euo pipefail
bench="$NATIVE/vis_glaze/bench_glaze"
[ -x "$bench" ] || { echo "bench_glaze not built (Google Benchmark missing?)"; exit 0; }
"$bench" --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null | awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
  $1 ~ /_(mean|median|stddev|cv)"$/ { next }
  {
    name = $1; gsub(/"/, "", name)
    label = $col["label"]; gsub(/"/, "", label)
    cpu = $col["cpu_time"] + 0
    allocs = ("allocs_per_frame" in col) ? $col["allocs_per_frame"] + 0 : 0
    if (!(name in best) || cpu < best[name]) { best[name] = cpu; lab[name] = label; al[name] = allocs }
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
  }
  END {
    printf "vis_glaze frame cost at 1920 x 255 (CPU ms per frame, best of 3)\n"
    floor = 0
    for (i = 1; i <= n; i++) if (order[i] ~ /Floor/) floor = best[order[i]]
    worst = 0
    for (i = 1; i <= n; i++) {
      k = order[i]
      if (k ~ /Floor/) { printf "  %-42s %7.3f ms   (memory floor)\n", lab[k], best[k]; continue }
      printf "  %-42s %7.3f ms  %5.1fx floor  allocations/frame %g\n", lab[k], best[k], best[k] / floor, al[k]
      if (best[k] > worst) { worst = best[k]; worst_name = lab[k] }
    }
    printf "  costliest: %s at %.3f ms; target <= 0.6 ms: %s\n", worst_name, worst, worst <= 0.6 ? "met" : "NOT met"
  }'
