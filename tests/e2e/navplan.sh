#!/usr/bin/env bash
# navplan on the sample folder: a journey from the arena's west area to its east area is
# searched (frame 0 waits for the route search), crosses the door in the seam at the end of its first leg and
# arrives (130), and its picture is a 384 x 384 drawing; a journey inside one area arrives
# without a leg end; a target under a stone column or outside the arena fails with 17, a
# start under a column with 9. A folder that is not there, a damaged level and bad
# arguments end with exit codes 1 and 2 and a message, never a crash.
set -u
plan=$1
sample=$2
picturecheck=$3
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"
answers() {  # name, what, arguments
  answers_from "$plan" "$@"
}
statuses() {  # the frames' status words, one per line
  sed -n 's/^frame [0-9]*: status=\([0-9]*\).*/\1/p' "$1"
}

if answers door "the journey through the door" "$sample" -18 18 18 -18 --png "$work/door.png"; then
  [ "$(field from node "$work/door.out")" = 0 ] || fail "the start is not in the west area"
  [ "$(field to node "$work/door.out")" = 1 ] || fail "the target is not in the east area"
  [ "$(field to ground "$work/door.out")" = yes ] || fail "the target is not put on the ground"
  [ "$(statuses "$work/door.out" | head -n 1)" = 516 ] || fail "frame 0's status is not 516 (route search)"
  [ "$(statuses "$work/door.out" | tail -n 1)" = 130 ] || fail "the journey does not end with 130"
  grep -q "^result: arrived " "$work/door.out" || fail "the last line does not say the journey arrived"
  legs=$(statuses "$work/door.out" | grep -c '^66$')
  [ "$legs" = 1 ] || fail "the journey has $legs leg ends, not 1"
  door=$(sed -n 's/^frame [0-9]*: status=66 .*point=(\([^ ]*\) [^ ]* \([^ )]*\)).*next-node=\([0-9-]*\).*/\1 \2 \3/p' "$work/door.out")
  awk -v d="$door" 'BEGIN { split(d, v, " "); exit !(v[1] >= -1 && v[1] <= 0 && v[2] >= -2 && v[2] <= 2 && v[3] == 1) }' ||
    fail "the first leg ends at '$door', not in the door's box (x -1..0, z -2..2) leading into area 1"
  "$picturecheck" "$work/door.png" --min-colours 5 --max-share 0.95 >"$work/picture.out" ||
    fail "the picture is not a drawing: $(cat "$work/picture.out")"
  grep -q '^384x384,' "$work/picture.out" || fail "the picture is not 384 x 384: $(cat "$work/picture.out")"
fi

if answers inside "the journey inside the west area" "$sample" -18 18 -18 2; then
  [ "$(statuses "$work/inside.out" | tail -n 1)" = 130 ] || fail "the journey inside one area does not end with 130"
  statuses "$work/inside.out" | grep -q '^66$' && fail "the journey inside one area has a leg end"
fi

expect_failure() {  # name, what, status, arguments
  local name=$1 what=$2 status=$3
  shift 3
  answers "$name" "$what" "$sample" "$@" || return
  [ "$(statuses "$work/$name.out" | tail -n 1)" = "$status" ] || fail "$what: the last status is not $status"
  grep -q "^result: failed status=$status " "$work/$name.out" || fail "$what: the last line does not say it failed"
}
expect_failure column "a target under a stone column" 17 -18 18 10.5 10.5
expect_failure outside "a target outside the arena" 17 -18 18 30 0
expect_failure start "a start under a stone column" 9 -10.5 -10.5 18 -18
[ "$(field to node "$work/outside.out")" = -1 ] || fail "the point outside the arena is in an area"

# Refusals: exit code, a message on the standard error, nothing on the standard output.
damaged_copy "$sample"
expect() {  # code, what, arguments...
  refuses "$plan" navplan "$@"
}
expect 1 "a folder that is not there" "$work/nothing" 0 0 1 1
expect 1 "a damaged level" "$work/damaged" 0 0 1 1
expect 2 "no arguments"
expect 2 "three numbers" "$sample" 0 0 1
expect 2 "a coordinate that is not a number" "$sample" 0 north 1 1
expect 2 "a coordinate that is not finite" "$sample" 0 0 nan 1
expect 2 "an unknown option" "$sample" 0 0 1 1 --svg "$work/x.svg"
expect 2 "--png without a file" "$sample" 0 0 1 1 --png

[ "$failed" -eq 0 ] && echo "navplan finds journeys on the sample level, draws them and refuses bad folders and arguments"
exit "$failed"
