#!/usr/bin/env bash
# bonus-sim on the sample folder: the first burst is the star, whose seven bonuses come out
# one after another, each landing on the arena floor inside the walls (settling no higher
# than its rest height, 0.3, and a long last frame of its fall at most a little below the
# floor's surface), and each collected by the hero walked onto its landing point, after it
# landed.
# A folder that is not there, a damaged level and bad arguments end with exit codes 1 and 2
# and a message, never a crash.
set -u
sim=$1
sample=$2
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"

# At most 3000 frames for the burst to land, and 200 for each of its seven bonuses walked to.
if frames_asked=4400 answers_from "$sim" burst "the burst" "$sample"; then
  out="$work/burst.out"
  [ "$(field burst shape "$out")" = star ] || fail "the first burst is not the star"
  [ "$(grep -c '^thrown: ' "$out")" = 7 ] || fail "the star does not throw 7 bonuses"
  [ "$(grep -c '^landed: ' "$out")" = 7 ] || fail "not every bonus of the star lands"
  grep -q '^result: thrown=7 landed=7 collected=7$' "$out" || fail "the last line does not count 7 thrown, landed, collected"
  sed -n 's/^landed: .*point=(\([^ ]*\) \([^ ]*\) \([^ )]*\)).*/\1 \2 \3/p' "$out" |
    awk '{ if ($2 < -0.2 || $2 > 0.35 || $1 < -23.5 || $1 > 23.5 || $3 < -23.5 || $3 > 23.5) bad = 1 }
         END { exit bad }' || fail "a bonus lands off the arena floor or away from its rest height"
  # Each bonus is collected after it landed.
  for bonus in $(sed -n 's/^landed: bonus=\([0-9]*\).*/\1/p' "$out"); do
    landed=$(sed -n "s/^landed: bonus=$bonus frame=\([0-9]*\).*/\1/p" "$out")
    collected=$(sed -n "s/^collected: bonus=$bonus frame=\([0-9]*\).*/\1/p" "$out")
    [ -n "$collected" ] && [ "$collected" -gt "$landed" ] ||
      fail "bonus $bonus, landed at frame $landed, is collected at frame '$collected'"
  done
fi

damaged_copy "$sample"
expect() {  # code, what, arguments...
  refuses "$sim" bonus-sim "$@"
}
expect 1 "a folder that is not there" "$work/nothing"
expect 1 "a damaged level" "$work/damaged"
expect 2 "no arguments"
expect 2 "two folders" "$sample" "$sample"
expect 2 "an empty folder name" ""

[ "$failed" -eq 0 ] && echo "bonus-sim follows a burst on the sample level and refuses bad folders and arguments"
exit "$failed"
