#!/usr/bin/env bash
# Runs the real program twice on the sample data with a home folder of its own: the
# first run plays level 1 to its end, which saves the progress into the save file of the
# documents folder; the second run starts playing and leaves that file as it was (the
# progress is taken back through the main menu's Continue).
set -u
program=$1
sample=$2
source "$(dirname "$0")/headless.sh"
unset XDG_DOCUMENTS_DIR
trap 'cleanup_work; [ -n "${run:-}" ] && kill -9 "$run" 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  for f in first.out first.err second.out second.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -n 40 "$work/$f"; }
  done
  exit 1
}

# Starts a run and waits (at most $3 seconds) for a line on its standard output, then
# ends it with SIGTERM; the run must end with exit code 0.
play_until() {
  local name=$1 line=$2 limit=$3
  "$program" -Path "$sample/" >"$work/$name.out" 2>"$work/$name.err" &
  run=$!
  local seen=
  for _ in $(seq 1 $((limit * 10))); do
    if grep -q "$line" "$work/$name.out"; then seen=1; break; fi
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$run" 2>/dev/null
  for _ in $(seq 1 300); do
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$run" 2>/dev/null && fail "SIGTERM did not end the $name run"
  wait "$run"
  local status=$?
  run=
  [ -n "$seen" ] || fail "the $name run never said \"$line\""
  [ "$status" -eq 0 ] || fail "the $name run exited with $status"
}

play_until first "Level 1 finished: .*level 2 next, progress saved" 300
saves=$(find "$HOME/Documents" -name '*.sav' 2>/dev/null | wc -l)
[ "$saves" -eq 1 ] || fail "the first run left $saves save files under $HOME/Documents"

save=$(find "$HOME/Documents" -name '*.sav' 2>/dev/null)
cp "$save" "$work/first.sav"
play_until second "Main state: 6" 120
grep -q "Level 1 finished" "$work/second.out" && fail "the second run finished level 1 before it was stopped"
cmp -s "$save" "$work/first.sav" || fail "the second run changed the saved progress"
echo "e2e progress: ok"
