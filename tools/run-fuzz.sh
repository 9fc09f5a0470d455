#!/usr/bin/env bash
# Runs the level and sector reader fuzzer for a bounded time on seeds made by the writers.
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-60}
corpus=$build/fuzz-corpus
"$build/fuzz/make_fuzz_seeds" "$corpus"
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_level_reader" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 15
