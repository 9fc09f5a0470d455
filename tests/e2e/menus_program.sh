#!/usr/bin/env bash
# Drives the real program through its menus with typed keys: press start, the language
# page, the main menu (a frame of it captured shows the menu panel), New game into level 1,
# Tab passing the lead to the next hero, Escape to the pause page, "Quit to title" answered yes back to the game page and from it
# to the main menu, and Quit answered yes ends the program with exit code 0. The menus and
# main states the game flow reports must come in that order.
set -u
program=$1
sample=$2
check=$3
source "$(dirname "$0")/headless.sh"
trap 'cleanup_work; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  for f in capture.out capture.err run.out run.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -n 60 "$work/$f"; }
  done
  exit 1
}
# Ends the run ($pid) and answers its exit code.
end_run() {
  stop_program
  local status=$?
  [ -n "$pid" ] && fail "SIGTERM did not end the run"
  return $status
}

# A frame of the main menu, asked for once the menu is up.
start_keys
picture=$work/menu1.png
out=$work/capture.out
BRELUNE_KEYS=$keys BRELUNE_SHOTS="$work/menu" "$program" -Path "$sample/" >"$out" 2>"$work/capture.err" &
pid=$!
drive_menus "Menu opened: 41" || fail "$stuck"
press_on_page Capture
for _ in $(seq 1 "$(ticks 120)"); do
  [ -s "$picture" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
end_run || fail "the capture run did not end cleanly"
[ -s "$picture" ] || fail "no frame of the main menu was captured"
# The panel lies over the middle of the screen (the movie's 150..490 x 80..370 of 640 x 480).
"$check" "$picture" --min-colours 200 --max-share 0.5 --blue-region 0.3,0.25,0.7,0.7 \
  || fail "the captured frame does not show the menu panel"
exec 3>&-

# The whole round.
start_keys
seen_lines=0
out=$work/run.out
BRELUNE_KEYS=$keys "$program" -Path "$sample/" >"$out" 2>"$work/run.err" &
pid=$!
drive_to_play || fail "$stuck"
# Tab passes the lead from hero 0 to hero 1, and the camera's focus goes with it.
send_key Tab
wait_for "Lead: hero 1 leads; the camera \(blends\|cuts\) to it" 60 || fail "Tab did not pass the lead to hero 1"
# The game does not pause in the level's sector 0, where the camera target starts: Escape
# is typed again until the pause page opens.
paused=
for _ in $(seq 1 30); do
  sleep "$(scaled 1)"
  send_key Escape
  if wait_for "Menu opened: 18" 1; then paused=1; break; fi
done
[ -n "$paused" ] || fail "Escape did not open the pause page"
# Resume is selected first; Quit to title is two down.
press_on_page Down
press_on_page Down
press_on_page Return
wait_for "Message box:" 60 || fail "Quit to title asked nothing"
press_on_page Left  # No is selected first: Yes lies left of it
press_on_page Return
# The title opens on the game page of the story left; its back command asks for the main
# menu.
wait_for "Menu opened: 8$" 180 || fail "yes to Quit to title did not bring back the game page"
press_on_page Escape
wait_for "Message box:" 60 || fail "the game page's back command asked nothing"
press_on_page Left
press_on_page Return
wait_for "Menu opened: 41" 60 || fail "yes on the game page did not bring back the main menu"
# Quit is the last button: up from the first wraps nowhere, so down three times.
for _ in 1 2 3; do press_on_page Down; done
press_on_page Return
wait_for "Message box:" 60 || fail "Quit asked nothing"
press_on_page Left
press_on_page Return
for _ in $(seq 1 "$(ticks 60)"); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { end_run; fail "yes to Quit did not end the program"; }
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "the program exited with $status after Quit"

# The flow's reports, in order: the title, the main menu, play, the pause, the game page,
# back to the main menu (other lines may come between).
sequence=$(grep -o "Menu opened: \(23\|41\|18\|8$\)\|Main state: 6" "$out" | uniq | tr '\n' ';')
case $sequence in
  "Menu opened: 23;"*"Menu opened: 41;"*"Main state: 6;"*"Menu opened: 18;"*"Menu opened: 8;"*"Menu opened: 41;"*) ;;
  *) fail "the menus came in another order: $sequence" ;;
esac
grep "Message box:" "$out"
echo "e2e menus: ok"
