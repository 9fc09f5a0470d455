#!/usr/bin/env bash
# npc-sim on the sample folder with the camera target held beside the fleers: five
# characters, a line for each in every frame, all on the arena floor; the fleers flee from
# the target, the path walker reaches its first stop and is released after it, and the
# pacer keeps to its line.
# A folder that is not there, a damaged level and bad arguments end with exit codes 1 and 2
# and a message, never a crash.
set -u
sim=$1
sample=$2
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"

frames=1000
if answers_from "$sim" npcs "the characters" "$sample" --frames "$frames" --hold 8 0 >/dev/null; then
  out="$work/npcs.out"
  grep -v '^frame=' "$out"
  [ "$(grep -c '^character: ' "$out")" = 5 ] || fail "the sample level does not have five characters"
  [ "$(grep -c '^frame=' "$out")" = $((5 * frames)) ] || fail "not a line for each character in every frame"
  grep -q "^result: frames=$frames characters=5 " "$out" || fail "the last line does not count the frames and characters"
  sed -n 's/^frame=.*position=(\([^ ]*\) \([^ ]*\) \([^ )]*\)).*/\1 \2 \3/p' "$out" |
    awk '{ if ($2 < -0.05 || $2 > 0.05 || $1 < -23.5 || $1 > 23.5 || $3 < -23.5 || $3 > 23.5) bad = 1 }
         END { exit bad }' || fail "a character leaves the arena floor"
  for c in 3 4; do
    grep -q "^event: frame=[0-9]* character=$c flee start$" "$out" || fail "character $c does not flee from the target"
  done
  reached=$(sed -n 's/^event: frame=\([0-9]*\) character=1 stop 1 reached$/\1/p' "$out")
  released=$(sed -n 's/^event: frame=\([0-9]*\) character=1 stop 1 released$/\1/p' "$out")
  [ -n "$reached" ] || fail "the path walker does not reach its first stop"
  [ -n "$released" ] && [ -n "$reached" ] && [ "$released" -gt "$reached" ] ||
    fail "the path walker is not released after reaching its stop ('$reached', '$released')"
  sed -n 's/^frame=.* character=2 .*position=(\([^ ]*\) [^ ]* \([^ )]*\)).*/\1 \2/p' "$out" |
    awk '{ if ($2 != "-20.000" || $1 < -2.01 || $1 > 8.01) bad = 1 } END { exit bad }' ||
    fail "the pacer leaves its line"
fi

damaged_copy "$sample"
expect() {  # code, what, arguments...
  refuses "$sim" npc-sim "$@"
}
expect 1 "a folder that is not there" "$work/nothing" --frames 10
expect 1 "a damaged level" "$work/damaged" --frames 10
expect 2 "no arguments"
expect 2 "no frame count" "$sample"
expect 2 "a frame count of 0" "$sample" --frames 0
expect 2 "a frame count that is no number" "$sample" --frames ten
expect 2 "--frames without a count" "$sample" --frames
expect 2 "--hold with one number" "$sample" --frames 10 --hold 4
expect 2 "two folders" "$sample" "$sample" --frames 10
expect 2 "an empty folder name" "" --frames 10

[ "$failed" -eq 0 ] && echo "npc-sim follows the sample level's characters and refuses bad folders and arguments"
exit "$failed"
