#!/usr/bin/env bash
# hero-sim on the sample folder: three heroes, hero 0 leading with the first pad and the
# others following it; every frame a line for each hero and the steps of its update in
# their order; the switch pressed on frame 5 passes the lead to hero 1 after the group's
# delay, with the camera blending to it (they stand close), and the one pressed on frame 60
# to hero 2; the heroes that lose the lead follow the new leader.
# A folder that is not there, a damaged level and bad arguments end with exit codes 1 and 2
# and a message, never a crash.
set -u
sim=$1
sample=$2
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"

frames=150
if answers_from "$sim" heroes "the heroes" "$sample" --frames "$frames" --trace --switch 5 --switch 60 >/dev/null; then
  out="$work/heroes.out"
  grep -v '^frame=' "$out"
  grep -q '^hero: 0 leads controller=0 ' "$out" || fail "hero 0 does not lead with the first pad"
  grep -q '^hero: 1 follows=0 ' "$out" && grep -q '^hero: 2 follows=0 ' "$out" || fail "heroes 1 and 2 do not follow hero 0"
  [ "$(grep -c '^frame=[0-9]* hero=[0-9] .*motion=' "$out")" = $((3 * frames)) ] ||
    fail "not a line of state bits for each hero in every frame"
  steps="motion bits,animation end,path following,air bits,moving,falling,jump flag,frame bits,speed class,height"
  steps="$steps,leader distance,screen timers,off screen,pinned,contacts,ground reaction,autonomous rules,use"
  steps="$steps,action rules,motion rules,catch-up,node,animation rules,attachments,cues,knock-back,frame end"
  steps="$steps,ground attributes,push-outs"
  [ "$(grep -c "^frame=[0-9]* hero=[0-9] steps=$steps$" "$out")" = $((3 * frames)) ] ||
    fail "a hero's update did not run its steps in order"
  first=$(sed -n 's/^event: frame=\([0-9]*\) leader 0 -> 1$/\1/p' "$out")
  second=$(sed -n 's/^event: frame=\([0-9]*\) leader 1 -> 2$/\1/p' "$out")
  [ -n "$first" ] && [ "$first" -gt 5 ] || fail "the switch on frame 5 did not pass the lead to hero 1 after a delay"
  [ -n "$second" ] && [ "$second" -gt 60 ] || fail "the switch on frame 60 did not pass the lead to hero 2"
  grep -q '^Lead: hero 1 leads; the camera blends to it$' "$out" || fail "the camera did not blend to hero 1"
  grep -q "^frame=$frames hero=0 follows=2 " "$out" && grep -q "^frame=$frames hero=1 follows=2 " "$out" ||
    fail "the heroes that lost the lead do not follow hero 2"
  grep -q "^result: frames=$frames heroes=3 leader=2 changes=2$" "$out" || fail "the last line does not count the changes"
fi

# --fight: the leader walks onto the legionnaires' ground, before the front row the zone
# brings, and strikes with the use button;
# its action state shows the chained strike, at least one of its blows reaches an enemy and
# stuns it enough to be grabbed.
cat > "$work/fight.txt" <<'SCRIPT'
1 stick 0 -1
140 stick -1 0
190 stick 0 0
230 press X
240 release X
260 press X
270 release X
290 press X
300 release X
320 press X
330 release X
350 press X
360 release X
SCRIPT
if answers_from "$sim" fight "the fight" "$sample" --frames 400 --fight "$work/fight.txt" >/dev/null; then
  out="$work/fight.out"
  grep -q '^frame=[0-9]* hero=0 action=1 ' "$out" || fail "the leader never struck"
  grep -q '^event: frame=[0-9]* hit hero=[01] type=1 target=[0-9]' "$out" || fail "no blow of a strike reached an enemy"
  grep -q '^event: frame=[0-9]* enemy=[0-9]* grabbable ' "$out" || fail "no struck enemy was stunned enough to be grabbed"
  grep -q '^result: frames=400 heroes=3 leader=0 changes=0 hits=[1-9][0-9]* messages=[0-9]*$' "$out" ||
    fail "the last line does not count the hits"
fi

damaged_copy "$sample"
expect() {  # code, what, arguments...
  refuses "$sim" hero-sim "$@"
}
expect 1 "a folder that is not there" "$work/nothing" --frames 10
expect 1 "a damaged level" "$work/damaged" --frames 10
expect 2 "no arguments"
expect 2 "no frame count" "$sample"
expect 2 "a frame count of 0" "$sample" --frames 0
expect 2 "a switch frame that is no number" "$sample" --frames 10 --switch five
expect 2 "--switch without a frame" "$sample" --frames 10 --switch
expect 2 "two folders" "$sample" "$sample" --frames 10
expect 2 "--fight and --pad together" "$sample" --frames 10 --fight "$work/fight.txt" --pad "$work/fight.txt"

[ "$failed" -eq 0 ] && echo "hero-sim follows the sample level's heroes, their switches of the lead and their strikes, and refuses bad folders and arguments"
exit "$failed"
