#!/usr/bin/env bash
# Runs every fuzz target under one total time budget: as many targets at once as there
# are processors, each for its share of the budget. Each corpus starts from what the
# target's seed tool writes and from the kit files of the shared test data.
#   tools/run-fuzz.sh [build folder] [total seconds]
set -euo pipefail
build=${1:-build/dev}
budget=${2:-120}
root=$(cd "$(dirname "$0")/.." && pwd)
kitdata=$root/../shared/testdata/kit
jobs=$(nproc)

targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi
((jobs > ${#targets[@]})) && jobs=${#targets[@]}
# Targets run in rounds of $jobs; every target gets the same share of the budget.
rounds=$(((${#targets[@]} + jobs - 1) / jobs))
seconds=$((budget / rounds))
((seconds < 5)) && seconds=5
echo "== ${#targets[@]} fuzz targets, $jobs at a time, ${seconds}s each"

run_one() {
  local target=$1 name=${1##*/fuzz_}
  local corpus=$build/fuzz-corpus/$name
  mkdir -p "$corpus"
  if [ -x "$build/fuzz/seeds_$name" ]; then "$build/fuzz/seeds_$name" "$corpus" >/dev/null; fi
  local extra=()
  if [ -d "$kitdata" ]; then extra+=("$kitdata"); fi
  if ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$build/fuzz-$name-" "$corpus" "${extra[@]}" \
       >"$build/fuzz-$name.log" 2>&1; then
    echo "fuzz_$name: ok, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$name.log" |
      grep -o '[0-9]*$') runs in ${seconds}s"
  else
    echo "fuzz_$name: FAILED"
    tail -n 40 "$build/fuzz-$name.log"
    return 1
  fi
}

status=0
pids=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
  if ((${#pids[@]} >= jobs)); then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
