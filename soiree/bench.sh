#!/usr/bin/env bash
# Benchmark step of ./run bench: Soiree's list work on 10 000 songs (loading a list file whose
# songs exist on disk, saving it, Randomize), best of three runs, against the 0.5 s target.
set -euo pipefail
"$NATIVE/soiree/bench_soiree" --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"BM_/ && !/_(mean|median|stddev|cv)"/ {
      name = $1; gsub(/"/, "", name); sub(/\/repeats:.*/, "", name)
      real = $3 + 0; cpu = $4 + 0
      if (!(name in best) || real < best[name]) { best[name] = real; bcpu[name] = cpu }
    }
    END {
      printf "Soiree lists, 10 000 songs (best of 3; wall and CPU time in ms; target < 500 ms)\n"
      n = split("BM_LoadList10000 BM_SaveList10000 BM_Randomize10000", order, " ")
      for (i = 1; i <= n; ++i) if (order[i] in best)
        printf "  %-20s %10.2f ms wall %10.2f ms CPU\n", order[i], best[order[i]], bcpu[order[i]]
    }'
