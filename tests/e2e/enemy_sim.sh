#!/usr/bin/env bash
# enemy-sim on the sample folder, the leader held in the fight zone and seven blows struck:
# the whole fight against its golden trace (the zone starting and its front squad standing,
# the enemies taking turns to wind up and strike with a token each, the struck ones hurt
# and beaten, the first loss bringing the second wave, the transfer and the back squad from
# the spawn points, a shielded one blocking, blows struck while an enemy cannot be hit
# refused, the followers fighting too), the beaten enemies counted and the blows that
# landed on the heroes costing lives through the game manager. Then the zone run to its
# end by the leader's fists: every enemy of both pools spawned and beaten, the zone ended.
# The frames are fixed, so the trace is the same on every machine.
# A folder that is not there, a damaged level and bad arguments end with exit codes 1 and 2
# and a message, never a crash.
set -u
sim=$1
sample=$2
golden=$(dirname "$0")/enemy_sim.golden
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"

fight=(--frames 1500 --hold 5 -10 --hit 0 300 --hit 2 300 --hit 0 340 --hit 4 400 --hit 0 700 --hit 1 800 --hit 1 830
  --hit 1 1000 --zone)
if answers_from "$sim" fight "the fight" "$sample" "${fight[@]}" >/dev/null; then
  grep -E '^(enemy:|zone:|spawn:|transfer:|pool:|frame=|event:|result:)' "$work/fight.out" >"$work/trace"
  grep -v '^frame=' "$work/trace"
  diff -u "$golden" "$work/trace" >"$work/trace.diff" || fail "the trace differs from its golden: $(head -40 "$work/trace.diff")"
  [ "$(grep -c '^enemy: ' "$work/trace")" = 6 ] || fail "the sample level does not have six enemies"
  [ "$(grep -c '^spawn: frame=1 enemy=[0-9] zone=0 squad=0 ' "$work/trace")" = 3 ] ||
    fail "the front squad does not stand at once when the zone starts"
  grep -q ' state wind-up -> strike .* token=yes ' "$work/trace" || fail "no enemy strikes with a token"
  grep -q ' state walk -> hurt ' "$work/trace" || fail "a struck enemy is not hurt"
  grep -q ' state walk -> block ' "$work/trace" || fail "no shielded enemy blocks"
  grep -q '^event: frame=[0-9]* enemy=[0-9] cannot be hit$' "$work/trace" || fail "a blow at an enemy out of play is not refused"
  # Hurt while striking at the follower in a frame with no blow of the script: the follower's.
  struck_back=
  while read -r frame enemy; do
    grep -q "^event: $frame $enemy struck:" "$work/trace" || struck_back=yes
  done < <(sed -n 's/^\(frame=[0-9]*\) \(enemy=[0-9]\) state strike -> hurt role=4 token=no target=hero1$/\1 \2/p' "$work/trace")
  [ -n "$struck_back" ] || fail "the follower does not strike back at the enemy that strikes it"
  grep -q '^zone: frame=[0-9]* zone=0 wave 0 -> 1$' "$work/trace" || fail "the first loss does not bring the second wave"
  grep -q '^spawn: frame=[0-9]* enemy=[0-9] zone=0 squad=1 pool=1 transferred ' "$work/trace" ||
    fail "the transfer does not bring the shielded one to the back squad"
  [ "$(grep -c '^spawn: frame=[0-9]* enemy=[0-9] zone=0 squad=1 pool=0 spawned ' "$work/trace")" = 2 ] ||
    fail "the back squad does not fill its two places from the pool"
  beaten=$(field result beaten "$work/trace")
  lost=$(field result lives-lost "$work/trace")
  [ "$beaten" -ge 2 ] || fail "the game manager counts $beaten enemies beaten, not 2 or more"
  [ -n "$lost" ] && [ "$lost" -gt 0 ] || fail "the enemies' blows cost no lives ($lost)"
fi

# The zone to its end: the leader's fist every 15 frames at the nearest enemy.
if answers_from "$sim" zone "the zone to its end" "$sample" --frames 1500 --hold 4.5 -10.75 --strike-every 15 --zone \
  >/dev/null; then
  out="$work/zone.out"
  grep -q '^zone: frame=1 zone=0 started wave=0$' "$out" || fail "the zone does not start when the leader stands in it"
  grep -q '^zone: frame=[0-9]* zone=0 ended spawned=6$' "$out" || fail "the zone does not end with its six enemies spawned"
  grep -q ' zones=1 spawned=6 ended=1$' "$out" || fail "the last line does not count the zone's end"
  [ "$(field result beaten "$out")" = 6 ] || fail "not all six enemies are beaten"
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
expect 2 "--strike-every 0" "$sample" --frames 10 --strike-every 0

[ "$failed" -eq 0 ] && echo "enemy-sim follows the sample level's fight against its golden trace, runs its fight zone to the end and refuses bad folders and arguments"
exit "$failed"
