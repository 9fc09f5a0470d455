#!/usr/bin/env bash
# Runs the real program twice on the sample data with a home folder of its own: the
# first run goes through the menus into level 1, where the player runs the leader to the
# exit and the level ends, which saves the progress into the save file of the documents
# folder; the second run finds the language kept (the title leads straight to the main
# menu), and Continue plays on at level 2, whose exit the player runs to as well.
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

# Starts a run, drives it with $4 (a function of headless.sh, or : for none) and waits
# (at most $3 seconds) for a line on its standard output, then ends it with SIGTERM; the
# run must end with exit code 0.
# The player runs the leader to the exit at the end of the east corridor: a turn to the
# left for 0.6 s of game time, then straight on until the level's script ends the level.
walk_to_exit() {
  send_key "Left down"
  send_key "Time 600"
  send_key "Up down"
  send_key "Left up"
}
play_until() {
  local name=$1 line=$2 limit=$3 drive=$4
  start_keys
  seen_lines=0
  out=$work/$name.out
  BRELUNE_KEYS=$keys "$program" -Path "$sample/" >"$out" 2>"$work/$name.err" &
  run=$!
  pid=$run
  $drive || fail "the $name run: ${stuck:-could not be driven}"
  walk_to_exit
  local seen=
  for _ in $(seq 1 "$(ticks "$limit")"); do
    if grep -q "$line" "$work/$name.out"; then seen=1; break; fi
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$run" 2>/dev/null
  for _ in $(seq 1 "$(ticks 30)"); do
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$run" 2>/dev/null && fail "SIGTERM did not end the $name run"
  wait "$run"
  local status=$?
  run=
  [ -n "$seen" ] || fail "the $name run never said \"$line\""
  [ "$status" -eq 0 ] || fail "the $name run exited with $status"
  exec 3>&-
}

# The second run: the language chosen in the first was saved with the settings, so the
# title leads to the main menu without the language page.
title_to_main_menu() {
  drive_menus "Menu opened: 41" || return 1
  grep -q "Menu opened: 25" "$out" && { stuck="the saved language was not kept: the language page showed"; return 1; }
  return 0
}

play_until first "Level 1 finished: .*level 2 next, progress saved" 300 drive_to_play
saves=$(find "$HOME/Documents" -name '*.sav' 2>/dev/null | wc -l)
[ "$saves" -eq 1 ] || fail "the first run left $saves save files under $HOME/Documents"

# The second run: Continue, the profile the first run saved, loaded, and the game page's
# Continue: play goes on at level 2.
continue_game() {
  title_to_main_menu || return 1
  press_on_page Down
  press_on_page Return
  wait_for "Menu opened: 2" 60 || { stuck="Continue opened no load/save page"; return 1; }
  press_on_page Return
  wait_for "Message box: Load the game?" 60 || { stuck="the profile chosen asked nothing"; return 1; }
  press_on_page Left
  press_on_page Return
  wait_for "Message box: Game loaded." 60 || { stuck="the profile chosen was not loaded"; return 1; }
  press_on_page Return
  wait_for "Menu opened: 8" 60 || { stuck="the loaded game opened no game page"; return 1; }
  press_on_page Return
  wait_for "Main state: 6" 120 || { stuck="the game page's Continue did not play"; return 1; }
}
play_until second "Level 2 finished" 300 continue_game
grep -q "Level 1 finished" "$work/second.out" && fail "the second run played level 1 again"
echo "e2e progress: ok"
