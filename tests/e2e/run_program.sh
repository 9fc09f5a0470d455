#!/usr/bin/env bash
# Runs the real program headless on the sample data: it starts, a second start is
# refused, SIGTERM (sent twice, as `timeout` does) ends it cleanly, and a missing game
# file is said on standard error.
set -u
program=$1
sample=$2
source "$(dirname "$0")/headless.sh"
trap 'cleanup_work; [ -n "${first:-}" ] && kill -9 "$first" 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; echo "--- first run's output"; cat "$work/first.out" "$work/first.err" 2>/dev/null; exit 1; }

# A missing game file: said with its path, non-zero exit.
mkdir -p "$work/nowhere"
timeout "$(scaled 60)" "$program" -Path "$work/nowhere/" >"$work/missing.out" 2>"$work/missing.err"
status=$?
[ "$status" -ne 0 ] || fail "a missing game file exited with 0"
grep -q "$work/nowhere/GAME.KWN" "$work/missing.err" || fail "the missing game file's path was not said: $(cat "$work/missing.err")"

# The real start: let it run frames and stream sectors for a while.
"$program" -Path "$sample/" >"$work/first.out" 2>"$work/first.err" &
first=$!
sleep "$(scaled 5)"
kill -0 "$first" 2>/dev/null || fail "the program did not keep running"

# A second start is refused with the title and exits 0.
timeout "$(scaled 60)" "$program" -Path "$sample/" >"$work/second.out" 2>"$work/second.err"
status=$?
[ "$status" -eq 0 ] || fail "the second start exited with $status"
grep -q "Brelune at the Certamic Games is already running." "$work/second.err" \
  || fail "the second start did not say so: $(cat "$work/second.err")"

# SIGTERM runs the ordered shut-down: exit code 0. A second one close behind it (as
# `timeout` sends to the program and then to its group) does not cut the shut-down short.
kill -TERM "$first"
kill -TERM "$first"
for _ in $(seq 1 "$(ticks 30)"); do
  kill -0 "$first" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$first" 2>/dev/null && fail "SIGTERM did not end the program"
wait "$first"
status=$?
first=
[ "$status" -eq 0 ] || fail "the program exited with $status after SIGTERM"
echo "e2e: ok"
