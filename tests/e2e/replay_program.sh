#!/usr/bin/env bash
# Records the real program headless on the sample data while the player runs the leader
# about the arena with the arrow keys and jumps, ends it with SIGTERM, replays the recording and compares the end
# states: the frames, the frames on which each streamed sector became active, the level,
# the sectors, the camera target and the clock must all be the same. Then a damaged
# recording and a replay on other data must be refused with a clear message.
set -u
program=$1
sample=$2
source "$(dirname "$0")/headless.sh"
trap 'cleanup_work; [ -n "${recorder:-}" ] && kill -9 "$recorder" 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  for f in recorded.err replayed.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; cat "$work/$f"; }
  done
  for f in recorded.state replayed.state; do
    [ -f "$work/$f" ] && { echo "--- $f"; cat "$work/$f"; }
  done
  exit 1
}

# The recorded run: through the menus into level 1 (the typed keys are recorded as the
# machine's answers), then the leader runs left, jumps, runs up and stops.
start_keys
out=$work/recorded.out
BRELUNE_KEYS=$keys BRELUNE_RECORD=$work/run.rec BRELUNE_END_STATE=$work/recorded.state \
  "$program" -Path "$sample/" >"$out" 2>"$work/recorded.err" &
recorder=$!
pid=$recorder
drive_to_play || fail "the recorded run: $stuck"
send_key "Left down"
sleep "$(scaled 3)"
send_key "Space"
sleep "$(scaled 1)"
send_key "Up down"
send_key "Left up"
sleep "$(scaled 2)"
send_key "Up up"
sleep "$(scaled 2)"
kill -0 "$recorder" 2>/dev/null || fail "the recorded run did not keep running"
kill -TERM "$recorder"
for _ in $(seq 1 "$(ticks 30)"); do
  kill -0 "$recorder" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$recorder" 2>/dev/null && fail "SIGTERM did not end the recorded run"
wait "$recorder"
status=$?
recorder=
[ "$status" -eq 0 ] || fail "the recorded run exited with $status"
[ -s "$work/run.rec" ] || fail "no recording was written"
[ -s "$work/recorded.state" ] || fail "the recorded run wrote no end state"
grep -q "^active sector 1 from frame " "$work/recorded.state" || fail "no streamed sector became active while recording"
awk '$1 == "camera" && $2 == "target" { moved = ($3 * $3 + $5 * $5 > 1) } END { exit !moved }' "$work/recorded.state" ||
  fail "the leader (the camera target) did not run from its start"

# The replay: the same end state, to the last digit. It starts, as the recorded run did,
# without the save file that run made. It runs its frames as fast as the machine goes: on
# two busy cores with the sanitizers that is no faster than the recording (some 110 s for
# 900 frames, menus included), so it has well over that.
rm -rf "$HOME/Documents"
timeout "$(scaled 300)" env BRELUNE_REPLAY="$work/run.rec" BRELUNE_END_STATE="$work/replayed.state" \
  "$program" -Path "$sample/" >"$work/replayed.out" 2>"$work/replayed.err"
status=$?
[ "$status" -eq 0 ] || fail "the replay exited with $status"
diff -u "$work/recorded.state" "$work/replayed.state" || fail "the replay ended in another state"

# A recording cut short is refused before the game starts.
head -c 1000 "$work/run.rec" >"$work/short.rec"
timeout "$(scaled 60)" env BRELUNE_REPLAY="$work/short.rec" "$program" -Path "$sample/" >"$work/short.out" 2>"$work/short.err"
status=$?
[ "$status" -eq 2 ] || fail "a cut recording exited with $status: $(cat "$work/short.err")"
grep -q "short.rec: the recording says its payload is" "$work/short.err" \
  || fail "a cut recording was not explained: $(cat "$work/short.err")"

# A replay on other data leaves the recording: said, with exit code 3.
timeout "$(scaled 60)" env BRELUNE_REPLAY="$work/run.rec" "$program" -Path "$work/nowhere/" >"$work/other.out" 2>"$work/other.err"
status=$?
[ "$status" -eq 3 ] || fail "a replay on missing data exited with $status: $(cat "$work/other.err")"
grep -q "brelune: replay: the " "$work/other.err" || fail "the divergence was not said: $(cat "$work/other.err")"
echo "e2e replay: ok ($(head -n 1 "$work/recorded.state"))"
