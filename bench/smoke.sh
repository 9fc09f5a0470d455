#!/usr/bin/env bash
# One brief run of a benchmark: it must start, do its work and report, without an error.
#   smoke.sh <benchmark program>
# A benchmark whose work keeps pace with the clock says "the machine could not keep pace:
# ..." (with its figures) when the machine fell behind; such a run is tried again, three
# runs in all, and after that skipped (exit code 77), not failed on load alone. Any other
# error, a crash or a refusal to run fails.
set -u
bench=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for run in 1 2 3; do
  "$bench" --benchmark_min_time=0.01 --benchmark_repetitions=1 >"$out" 2>&1
  status=$?
  cat "$out"
  if [ "$status" -ne 0 ]; then
    echo "FAIL: ${bench##*/} ended with exit code $status"
    exit 1
  fi
  if grep "ERROR OCCURRED" "$out" | grep -vq "the machine could not keep pace"; then
    echo "FAIL: ${bench##*/} reported an error"
    exit 1
  fi
  grep -q "the machine could not keep pace" "$out" || exit 0
  echo "== ${bench##*/}: run $run of 3 could not keep pace"
done
echo "SKIPPED: ${bench##*/}: the machine could not keep pace in 3 runs"
exit 77
