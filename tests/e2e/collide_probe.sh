#!/usr/bin/env bash
# collide-probe on the sample folder: a point above the arena floor finds the ground
# (state 0), a ray down hits it and a short step across the floor is free; a move into the
# arena's -z wall is stopped (result 2 or 3) and ends short of the wall's inner face; a
# point in a streamed sector finds that sector's floor. A folder that is not there, a damaged level and bad arguments end with
# exit codes 1 and 2 and a message, never a crash.
set -u
probe=$1
sample=$2
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"
answers() {  # name, what, arguments
  answers_from "$probe" "$@"
}

if answers floor "the arena point" "$sample" 0 1 -20; then
  [ "$(field ground state "$work/floor.out")" = 0 ] || fail "the point above the floor finds no ground in state 0"
  [ "$(field ground object "$work/floor.out")" = CGround ] || fail "the ground under the point is no CGround"
  [ "$(field ray hit "$work/floor.out")" = yes ] || fail "the ray down from the point hits nothing"
  [ "$(field ray object "$work/floor.out")" = CGround ] || fail "the ray down hits no ground"
  [ "$(field move result "$work/floor.out")" = 0 ] || fail "the step across the open floor is not free"
fi

if answers wall "the move into the wall" "$sample" 0 1 -20 0 0 -10; then
  result=$(field move result "$work/wall.out")
  [ "$result" = 2 ] || [ "$result" = 3 ] || fail "the move into the wall answers '$result', not 2 or 3"
  end_z=$(sed -n 's/^move: .* end=([^ ]* [^ ]* \([^ )]*\)).*/\1/p' "$work/wall.out")
  awk -v z="$end_z" 'BEGIN { exit !(z > -23.5 && z < -22.5) }' ||
    fail "the moved cylinder ends at z '$end_z', not just inside the wall at -23.5"
fi

if answers sector "the streamed sector's point" "$sample" 100 2 5; then
  [ "$(field point sector "$work/sector.out")" = 1 ] || fail "the point at x 100 is not in sector 1"
  [ "$(field ground state "$work/sector.out")" = 0 ] || fail "the point in sector 1 finds no ground in state 0"
  [ "$(field ground sector "$work/sector.out")" = 1 ] || fail "the ground under the point is not sector 1's"
fi

# Refusals: exit code, a message on the standard error, nothing on the standard output.
damaged_copy "$sample"
expect() {  # code, what, arguments...
  refuses "$probe" collide-probe "$@"
}
expect 1 "a folder that is not there" "$work/nothing" 0 0 0
expect 1 "a damaged level" "$work/damaged" 0 1 0
expect 2 "no arguments"
expect 2 "a coordinate that is not a number" "$sample" 0 up 0
expect 2 "a coordinate that is not finite" "$sample" 0 inf 0
expect 2 "four numbers" "$sample" 0 1 0 5
expect 2 "a zero motion" "$sample" 0 1 0 0 0 0

[ "$failed" -eq 0 ] && echo "collide-probe answers on the sample level and refuses bad folders and arguments"
exit "$failed"
