#!/usr/bin/env bash
# enemy-sim on the sample folder, the leader held in the fight zone and seven blows struck:
# the whole fight against its golden trace (the six enemies walking to their posts, taking
# turns to wind up and strike with a token each, the struck ones hurt, recovering and, at
# the third blow, beaten; a shielded one blocking; a blow struck while an enemy cannot be
# hit refused; the followers fighting too, five enemies beaten by their blows), the beaten
# enemies counted and the blows that landed on the heroes costing lives through the game
# manager. The frames are fixed, so the trace is the same on every machine.
# A folder that is not there, a damaged level and bad arguments end with exit codes 1 and 2
# and a message, never a crash.
set -u
sim=$1
sample=$2
golden=$(dirname "$0")/enemy_sim.golden
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"

fight=(--frames 1500 --hold 4 -11 --hit 0 300 --hit 0 340 --hit 1 400 --hit 2 450 --hit 0 700 --hit 0 760 --hit 5 900)
if answers_from "$sim" fight "the fight" "$sample" "${fight[@]}" >/dev/null; then
  grep -E '^(enemy:|frame=|event:|result:)' "$work/fight.out" >"$work/trace"
  grep -v '^frame=' "$work/trace"
  diff -u "$golden" "$work/trace" >"$work/trace.diff" || fail "the trace differs from its golden: $(head -40 "$work/trace.diff")"
  [ "$(grep -c '^enemy: ' "$work/trace")" = 6 ] || fail "the sample level does not have six enemies"
  grep -q ' state wind-up -> strike .* token=yes ' "$work/trace" || fail "no enemy strikes with a token"
  grep -q ' state walk -> hurt ' "$work/trace" || fail "a struck enemy is not hurt"
  grep -q '^event: frame=450 enemy=2 struck: walk -> block$' "$work/trace" || fail "the shielded enemy does not block"
  grep -q '^frame=[0-9]* enemy=[0-9] state strike -> hurt role=4 token=no target=hero1$' "$work/trace" ||
    fail "the follower does not strike back at the enemy that strikes it"
  beaten=$(field result beaten "$work/trace")
  lost=$(field result lives-lost "$work/trace")
  [ "$beaten" = 6 ] || fail "the game manager counts $beaten enemies beaten, not 6"
  [ -n "$lost" ] && [ "$lost" -gt 0 ] || fail "the enemies' blows cost no lives ($lost)"
fi

damaged_copy "$sample"
expect() {  # code, what, arguments...
  refuses "$sim" enemy-sim "$@"
}
expect 1 "a folder that is not there" "$work/nothing" --frames 10
expect 1 "a damaged level" "$work/damaged" --frames 10
expect 2 "no arguments"
expect 2 "no frame count" "$sample"
expect 2 "a frame count of 0" "$sample" --frames 0
expect 2 "--hold with one number" "$sample" --frames 10 --hold 4
expect 2 "--hit without a frame" "$sample" --frames 10 --hit 0
expect 2 "--hit past the fifty enemies" "$sample" --frames 10 --hit 50 1
expect 2 "--hit at frame 0" "$sample" --frames 10 --hit 0 0
expect 2 "two folders" "$sample" "$sample" --frames 10

[ "$failed" -eq 0 ] && echo "enemy-sim follows the sample level's fight against its golden trace and refuses bad folders and arguments"
exit "$failed"
