#!/usr/bin/env bash
# Runs every fuzz target for a bounded time each: its corpus starts from what its seed
# tool writes and from the kit files of the shared test data.
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
kitdata=$root/../shared/testdata/kit
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  corpus=$build/fuzz-corpus/$name
  mkdir -p "$corpus"
  if [ -x "$build/fuzz/seeds_$name" ]; then "$build/fuzz/seeds_$name" "$corpus"; fi
  extra=()
  if [ -d "$kitdata" ]; then extra+=("$kitdata"); fi
  echo "== fuzz_$name for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$build/" "$corpus" "${extra[@]}" >"$build/fuzz-$name.log" 2>&1; then
    status=1
  fi
  tail -n 20 "$build/fuzz-$name.log"
done
exit $status
