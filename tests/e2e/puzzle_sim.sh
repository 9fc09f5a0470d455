#!/usr/bin/env bash
# puzzle-sim on the sample folder: the three blocks settle on their cells, the third on the
# first, and block the two cells under the blocks on the floor. The leader put on the first
# pressure stone presses it; the stone group walks the follower beside it onto the second,
# which it presses; the group is solved and fires its list once, and the stones' cells are
# freed for good.
# A folder that is not there, a damaged level, bad arguments and bad scripts end with exit
# codes 1 and 2 and a message, never a crash.
set -u
sim=$1
sample=$2
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"

cat >"$work/still.txt" <<'SCRIPT'
# the leader stands by the blocks
5 place 0 -6.5 0 -6
SCRIPT
if answers_from "$sim" still "the blocks" "$sample" --script "$work/still.txt" --frames 120 >/dev/null; then
  out="$work/still.out"
  grep -v '^frame=' "$out"
  [ "$(grep -c '^block: ' "$out")" = 3 ] || fail "the sample level does not have three blocks"
  grep -q '^block: 0 height=1.00 idle below=none above=2 at=(-9.500 0.0[0-9]* 0.500)$' "$out" ||
    fail "the first block does not stand on its cell under the third"
  grep -q '^block: 1 height=1.00 idle below=none above=none at=(-7.500 0.0[0-9]* 0.500)$' "$out" ||
    fail "the second block does not stand alone on its cell"
  grep -q '^block: 2 height=1.00 idle below=0 above=none at=(-9.500 1.0[0-9]* 0.500)$' "$out" ||
    fail "the third block does not stand on the first"
  grep -q '^result: frames=120 .* (-10,0) (-8,0)' "$out" || fail "the blocks' cells are not blocked"
fi

cat >"$work/stones.txt" <<'SCRIPT'
# the leader on the first stone, the second hero beside the stones, then free
5 place 0 13.5 0 -6.5
5 place 1 15 0 -4
6 free 1
SCRIPT
if answers_from "$sim" stones "the stones" "$sample" --script "$work/stones.txt" --frames 600 >/dev/null; then
  out="$work/stones.out"
  grep '^stone\|^group\|^event: .*stone\|^event: .*group\|^result' "$out"
  [ "$(grep -c '^stone: ' "$out")" = 2 ] || fail "the sample level does not have two stones"
  grep -q '^group: 0 stones=0,1 waiting$' "$out" || fail "the stone group does not watch both stones"
  first=$(sed -n 's/^event: frame=\([0-9]*\) stone=0 pressed by=hero hero=0$/\1/p' "$out")
  second=$(sed -n 's/^event: frame=\([0-9]*\) stone=1 pressed by=hero hero=1$/\1/p' "$out")
  solved=$(sed -n 's/^event: frame=\([0-9]*\) group=0 all-pressed solved$/\1/p' "$out")
  [ -n "$first" ] || fail "the leader does not press the first stone"
  [ -n "$second" ] || fail "the second hero is not walked onto the second stone"
  [ -n "$first" ] && [ -n "$second" ] && [ "$second" -gt "$first" ] || fail "the second stone is pressed before the first"
  [ -n "$solved" ] && [ "$solved" = "$second" ] || fail "the group is not solved when the second stone goes down"
  [ "$(grep -c '^event: frame=[0-9]* fired group=0 list=0$' "$out")" = 1 ] || fail "the group's list does not fire once"
  grep -q '^result: frames=600 .* blocked=2 (-10,0) (-8,0)$' "$out" || fail "the solved stones' cells are not freed"
fi

cat >"$work/bad.txt" <<'SCRIPT'
10 place 0 1 2
SCRIPT
cat >"$work/order.txt" <<'SCRIPT'
10 jump 0
SCRIPT
damaged_copy "$sample"
expect() {  # code, what, arguments...
  refuses "$sim" puzzle-sim "$@"
}
expect 1 "a folder that is not there" "$work/nothing" --script "$work/still.txt"
expect 1 "a damaged level" "$work/damaged" --script "$work/still.txt"
expect 2 "no arguments"
expect 2 "no script" "$sample"
expect 2 "a script that is not there" "$sample" --script "$work/none.txt"
expect 2 "a place without its point" "$sample" --script "$work/bad.txt"
expect 2 "an order that is not one" "$sample" --script "$work/order.txt"
expect 2 "a frame count of 0" "$sample" --script "$work/still.txt" --frames 0
expect 2 "two folders" "$sample" "$sample" --script "$work/still.txt"
[ "$failed" -eq 0 ] && echo "puzzle-sim follows the sample level's blocks and stones and refuses bad folders, arguments and scripts"
exit "$failed"
