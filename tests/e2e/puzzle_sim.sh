#!/usr/bin/env bash
# puzzle-sim on the sample folder: the six blocks of the push course settle on their cells
# on the dais, the stacked one on its base, the tall one on the floor south of the ramp,
# and the sliding block on its cell on the floor north of the dais; all block the cells
# under them. The leader put
# on the first pressure stone presses it; the stone group walks the follower beside it
# onto the second, which it presses; the group is solved and fires its list once, and the
# stones' cells are freed for good. With --pad the leader walks up to the lone block with
# the stick and takes its handle with the use button; held away from it, the stick pushes
# it a cell a cycle of the rig, chaining the second cell, until it strains at the low wall;
# toward the holder it pulls the block a cell back; a tap of the button lets it go. The
# leader walking south at the sliding block sends it away, cell after cell, until the low
# wall's side stops it; it rests there a while, then is mobile again and stays, the leader
# standing off. The block in line with the west drop, pushed west, is carried a cell and
# then over the drop, falls to the arena floor, wobbles and rests; the block in front of
# the killing strip, pushed in, is lost and comes back at its respawn point after its
# delay; the use button on the tall block, the stick let go, gathers the second hero,
# which walks up from across the floor, as helper and starts the lift once the helper
# stands in place; the presses lift it a cell on, and then up on to the dais. The leader
# takes the handle of the slab on the dais's north edge and, the button held, pushes it
# toward the drop: it sinks there and settles on the floor below, blocking its new cells.
# The leader in the south-east corner switches the blade on: it slides out of the wall,
# spins up and sweeps, hits the leader on its way, and once the leader leaves ends its sweep,
# spins down and slides back.
# The light chain is printed as it changes: the lamp lights the fixed mirror, whose ray
# lights the turning mirror; the leader takes the turning mirror's crank and turns it until
# its ray rests on the receptacle, whose lamps light one after the other until it is
# activated and fires its list.
# In the ball course west of the start, the leader walking west takes the ball lying by its
# start and dribbles it into the cup, which catches it, swallows it (the ball goes out of
# play), closes and opens again; the ball machine presents a ball from its pool and rolls
# it out; the use button held and let go kicks the ball.
# A folder that is not there, a damaged level, bad arguments and bad scripts (the pad's
# orders without --pad among them) end with exit codes 1 and 2 and a message, never a crash.
set -u
sim=$1
sample=$2
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"
# first <pattern>: the first frame of the event lines of $out matching the pattern after
# "frame=N ".
first() {
  sed -n "s/^event: frame=\([0-9]*\) $1\$/\1/p" "$out" | head -n 1
}

cat >"$work/still.txt" <<'SCRIPT'
# the leader stands on the floor by the course
5 place 0 -6.5 0 -9
SCRIPT
# The blocks' cells, the slab's two on the dais's north edge and the ball course's cup.
blocks="(-13,2) (-12,-5) (-12,-2) (-11,-7) (-11,-2) (-10,-3) (-9,-6) (-6,-7) (-5,0)"
if answers_from "$sim" still "the blocks" "$sample" --script "$work/still.txt" --frames 120 >/dev/null; then
  out="$work/still.out"
  grep -v '^frame=' "$out"
  [ "$(grep -c '^block: [0-5] class=CKHkPushStack ' "$out")" = 6 ] || fail "the sample level does not have six blocks"
  grep -q '^block: 0 class=CKHkPushStack height=1.00 idle holder=none below=none above=2 at=(-8.500 1.0[0-9]* -5.500)$' "$out" ||
    fail "the stack's base does not stand on its cell on the dais under the stacked block"
  grep -q '^block: 1 class=CKHkPushStack height=1.00 idle holder=none below=none above=none at=(-9.500 1.0[0-9]* -2.500)$' "$out" ||
    fail "the lone block does not stand alone on its cell on the dais"
  grep -q '^block: 2 class=CKHkPushStack height=1.00 idle holder=none below=0 above=none at=(-8.500 2.0[0-9]* -5.500)$' "$out" ||
    fail "the stacked block does not stand on its base"
  grep -q '^block: 5 class=CKHkPushStack height=1.00 idle holder=none below=none above=none at=(-5.500 0.0[0-9]* -6.500)$' "$out" ||
    fail "the tall block does not stand on its cell on the floor"
  grep -q '^block: 6 class=CKHkPushStackType1 height=1.00 idle holder=none below=none above=none at=(-12.500 0.0[0-9]* 2.500)$' "$out" ||
    fail "the sliding block does not stand alone on its cell on the floor"
  [ "$(grep -c '^block: ' "$out")" = 7 ] || fail "the sample level does not have seven blocks"
  grep -q '^event: .*block=' "$out" && fail "a block moves with the leader standing off"
  grep -q "^result: frames=120 .* $blocks" "$out" || fail "the blocks' cells are not blocked"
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
  grep -q "^result: frames=600 .* blocked=9 $blocks\$" "$out" || fail "the solved stones' cells are not freed"
fi

cat >"$work/course.txt" <<'SCRIPT'
# the leader walks up to the lone block from the east and takes its handle
5 place 0 -7.3 1 -2.5
20 free 0
25 stick -1 0
60 press grab
65 release grab
68 stick 0 0
# the stick held west: the block goes a cell a cycle, two cells, then strains at the wall
110 stick -1 0
300 stick 0 0
# held east a moment: it is pulled a cell back
330 stick 1 0
370 stick 0 0
# a tap of the button lets it go
420 tap grab
SCRIPT
if answers_from "$sim" course "the leader's pad" "$sample" --script "$work/course.txt" --frames 460 --pad >/dev/null; then
  out="$work/course.out"
  grep '^event: ' "$out"
  at='1\.0[0-9]* -2\.500)'
  heads=$(first 'leader heads-for=1')
  grabbed=$(first 'fired block=1 list=9 grabbed')
  held=$(first "block=1 hold holder=0 below=none above=none at=(-9.500 $at")
  started=$(first 'fired block=1 list=0 push-started')
  one=$(first "block=1 push holder=0 below=none above=none at=(-10.500 $at")
  strain=$(first "block=1 strain holder=0 below=none above=none at=(-11.500 $at")
  pulled=$(first "block=1 hold holder=0 below=none above=none at=(-10.500 $at")
  let=$(first "block=1 idle holder=none below=none above=none at=(-10.500 $at")
  [ -n "$heads" ] && [ "$heads" -gt 25 ] && [ "$heads" -lt 60 ] ||
    fail "the leader walking west does not head for the lone block before the button"
  [ -n "$grabbed" ] && [ "$grabbed" -ge 60 ] && [ "$grabbed" -le 62 ] ||
    fail "the use button does not take the lone block's handle at once"
  [ "$(grep -c 'fired block=[0-9]* list=9 grabbed' "$out")" = 1 ] || fail "a block is taken more than once"
  grep -q "^event: frame=$grabbed block=1 idle holder=0 " "$out" || fail "the leader is not the block's holder"
  [ -n "$held" ] && [ "$held" -lt 110 ] || fail "the holder does not reach the rig and hold the block"
  [ "$started" = 110 ] || fail "the stick away from the block does not start a push at once"
  grep -q "^event: frame=110 cell (-11,-3) blocked$" "$out" || fail "the push does not block the cell west of the block"
  # A cell a cycle of the rig (about a second), the second chained without a stop.
  if [ -n "$one" ] && [ -n "$strain" ]; then
    cycle=$((one - 110))
    [ "$cycle" -ge 40 ] && [ "$cycle" -le 70 ] || fail "the first cell takes $cycle frames, not a cycle"
    [ $((strain - one)) -ge $((cycle - 10)) ] && [ $((strain - one)) -le $((cycle + 10)) ] ||
      fail "the second cell does not take a cycle as the first"
    [ -z "$(sed -n 's/^event: frame=\([0-9]*\) block=1 hold .*/\1/p' "$out" | awk -v a="$one" -v b="$strain" '$1 >= a && $1 < b')" ] ||
      fail "the push stops between the cells"
  else
    fail "the held stick does not push the block two cells to the low wall"
  fi
  [ -n "$strain" ] && grep -q "^event: frame=$strain fired block=1 list=1 push-ended$" "$out" ||
    fail "the push does not end against the wall"
  [ -z "$(first "block=1 [a-z]* holder=0 below=none above=none at=(-12.500 $at")" ] ||
    fail "the block climbs the low wall"
  [ -n "$pulled" ] && [ "$pulled" -gt 330 ] || fail "the stick toward the holder does not pull the block back a cell"
  [ -n "$let" ] && [ "$let" -gt 420 ] && [ "$let" -le 440 ] || fail "a tap of the button does not let the block go"
  grep -q "^event: frame=$let fired block=1 list=10 released$" "$out" || fail "the block's release list does not fire"
  grep -q "^result: frames=460 .* (-11,-3)" "$out" || fail "the block's new cell is not blocked"
fi

cat >"$work/slide.txt" <<'SCRIPT'
# the leader walks south at the sliding block from the north, then stands
5 place 0 -12.5 0 6.5
20 free 0
25 stick 0 -1
45 stick 0 0
SCRIPT
if answers_from "$sim" slide "the sliding block" "$sample" --script "$work/slide.txt" --frames 300 --pad >/dev/null; then
  out="$work/slide.out"
  grep '^event: ' "$out" | grep -v 'block=6 push '
  floor='0\.0[0-9]*'
  fled=$(first "block=6 push holder=none below=none above=none at=(-12.500 $floor 2.500)")
  stopped=$(first "block=6 idle resting holder=none below=none above=none at=(-12.500 $floor -0.500)")
  mobile=$(first "block=6 idle holder=none below=none above=none at=(-12.500 $floor -0.500)")
  [ -n "$fled" ] && [ "$fled" -gt 25 ] || fail "the leader coming near does not send the sliding block away"
  # Each cell ahead is taken before the block goes on, the one behind given up after it.
  cells=$(sed -n 's/^event: frame=[0-9]* cell (-13,\(-\{0,1\}[0-9]*\)) \(blocked\|freed\)$/\1 \2/p' "$out" | tr '\n' ' ')
  [ "$cells" = "1 blocked 2 freed 0 blocked 1 freed -1 blocked 0 freed " ] ||
    fail "the sliding block does not go cell by cell to the wall: $cells"
  # Straight away from the leader, only ever south, never past the wall.
  sed -n 's/^event: frame=[0-9]* block=6 [a-z ]*holder=none below=none above=none at=(\([^ ]*\) [^ ]* \([^)]*\))$/\1 \2/p' "$out" |
    awk 'BEGIN { z = 2.5 } $1 != "-12.500" || $2 > z + 0.0001 || $2 < -0.5001 { bad = 1 } { z = $2 } END { exit bad }' ||
    fail "the sliding block leaves its line or turns back"
  if [ -n "$fled" ] && [ -n "$stopped" ]; then
    # From rest up to its top speed of 4, three cells take about a second.
    [ $((stopped - fled)) -ge 40 ] && [ $((stopped - fled)) -le 60 ] ||
      fail "the slide takes $((stopped - fled)) frames, not about a second"
  else
    fail "the sliding block does not stop and rest against the low wall"
  fi
  # It rests three seconds, and then, the leader standing off, stays mobile where it is.
  [ -n "$stopped" ] && [ -n "$mobile" ] && [ $((mobile - stopped)) -ge 148 ] && [ $((mobile - stopped)) -le 156 ] ||
    fail "the sliding block does not rest about three seconds"
  [ -z "$(sed -n 's/^event: frame=\([0-9]*\) block=6 .*/\1/p' "$out" | awk -v m="${mobile:-0}" '$1 > m')" ] ||
    fail "the sliding block moves again with nobody near"
  grep -q "^result: frames=300 .* (-13,-1) (-12,-5)" "$out" || fail "the sliding block's new cell is not blocked"
fi

cat >"$work/drop.txt" <<'SCRIPT'
# the leader takes the block in line with the west drop from the east and pushes it west
5 place 0 -8.8 1 -4.5
20 free 0
25 stick -1 0
45 press grab
50 release grab
55 stick 0 0
110 stick -1 0
330 stick 0 0
SCRIPT
if answers_from "$sim" drop "the push over the drop" "$sample" --script "$work/drop.txt" --frames 300 --pad >/dev/null; then
  out="$work/drop.out"
  grep '^event: .*block=3 ' "$out"
  edge=$(first 'block=3 push holder=0 below=none above=none at=(-12.500 1.0[0-9]* -4.500)')
  over=$(first 'block=3 push holder=0 below=none above=none at=(-13.500 1.0[0-9]* -4.500)')
  fell=$(first 'fired block=3 list=8 fall-started')
  wobble=$(first 'block=3 wobble holder=none below=none above=none at=(-13.500 0.0[0-9]* -4.500)')
  rest=$(first 'block=3 idle holder=none below=none above=none at=(-13.500 0.0[0-9]* -4.500)')
  [ -n "$edge" ] && [ -n "$over" ] && [ "$over" -gt "$edge" ] || fail "the block is not carried a cell and then over the drop"
  [ -n "$fell" ] && [ -n "$over" ] && [ "$fell" -ge "$over" ] && [ "$fell" -le $((over + 2)) ] ||
    fail "the block carried over the drop does not fall at once"
  [ -n "$wobble" ] && [ -n "$rest" ] && [ "$rest" -gt "$wobble" ] ||
    fail "the block does not land on the arena floor, wobble and rest"
  grep -q "^event: frame=$fell fired block=3 list=10 released$" "$out" || fail "the falling block keeps its holder"
fi

cat >"$work/kill.txt" <<'SCRIPT'
# the leader takes the block in front of the killing strip from the north and pushes it in
5 place 0 -10.5 1 -3.8
20 free 0
25 stick 0 -1
45 press grab
50 release grab
55 stick 0 0
110 stick 0 -1
250 stick 0 0
SCRIPT
if answers_from "$sim" kill "the push into the killing strip" "$sample" --script "$work/kill.txt" --frames 300 --pad >/dev/null; then
  out="$work/kill.out"
  grep '^event: .*block=4 ' "$out" | grep -v ' fall holder'
  fell=$(first 'block=4 fall holder=none below=none above=none at=(-10.500 1.0[0-9]* -7.500)')
  lost=$(first 'fired block=4 list=2 kill-ground')
  hidden=$(first 'block=4 idle holder=none hidden below=none above=none at=(-10.500 1.0[0-9]* -6.500)')
  back=$(first 'block=4 idle holder=none below=none above=none at=(-10.500 1.0[0-9]* -6.500)')
  [ -n "$fell" ] || fail "the block is not carried over the strip and let fall"
  [ -n "$lost" ] && [ -n "$fell" ] && [ "$lost" -gt "$fell" ] || fail "the block falling on the strip is not lost"
  [ -n "$hidden" ] && [ "$hidden" = "$lost" ] || fail "the lost block is not hidden at its respawn point"
  # It comes back after its respawn delay of a second and a half.
  [ -n "$back" ] && [ -n "$hidden" ] && [ $((back - hidden)) -ge 70 ] && [ $((back - hidden)) -le 85 ] ||
    fail "the lost block does not reappear at its respawn point"
  grep -q "^result: frames=300 .* (-11,-7)" "$out" || fail "the respawned block's cell is not blocked"
fi

cat >"$work/lift.txt" <<'SCRIPT'
# the leader takes the tall block from the east; the second hero, freed across the floor,
# is called over; the use button, kept down six frames with the stick let go, asks for
# the lift (the way the leader faces), and is pressed again and again; then the same
# again from where the block came down, up on to the dais
5 place 0 -4.1 0 -6.5
20 free 0
25 stick -1 0
30 press grab
34 release grab
40 stick 0 0
60 place 1 -2.5 0 -2.5
75 free 1
80 press lift
86 release lift
SCRIPT
for f in $(seq 140 12 380); do printf '%s press lift\n%s release lift\n' "$f" $((f + 5)); done >>"$work/lift.txt"
printf '420 stick -1 0\n445 press grab\n449 release grab\n455 stick 0 0\n480 press lift\n486 release lift\n' >>"$work/lift.txt"
for f in $(seq 540 12 800); do printf '%s press lift\n%s release lift\n' "$f" $((f + 5)); done >>"$work/lift.txt"
if answers_from "$sim" lift "the group lift" "$sample" --script "$work/lift.txt" --frames 900 --pad >/dev/null; then
  out="$work/lift.out"
  grep '^event: .*block=5 ' "$out" | grep -v 'at=moving'
  gather=$(first 'block=5 gather holder=0 helpers=1 below=none above=none at=(-5.500 0.0[0-9]* -6.500)')
  lift=$(first 'block=5 lift holder=0 helpers=1 below=none above=none at=(-5.500 0.0[0-9]* -6.500)')
  [ "$gather" = 80 ] || fail "the use button on the tall block does not gather a helper for the lift"
  # The helper walks some three cells before it takes its place.
  [ -n "$lift" ] && [ "$lift" -gt 120 ] || fail "the lift does not start once the helper has walked to its place"
  # Lifted over the arc to the next cell on the floor, it is let down there.
  over=$(sed -n 's/^event: frame=\([0-9]*\) fired block=5 list=6 lifted-other$/\1/p' "$out" | head -n 1)
  down=$(first 'block=5 idle holder=none below=none above=none at=(-6.500 0.0[0-9]* -6.500)')
  [ -n "$over" ] && [ -n "$down" ] && [ "$down" -gt "$over" ] && [ $((down - over)) -lt 60 ] ||
    fail "the presses do not lift the tall block a cell on"
  up=$(sed -n 's/^event: frame=\([0-9]*\) fired block=5 list=5 lifted-up$/\1/p' "$out" | head -n 1)
  [ -n "$up" ] && [ -n "$down" ] && [ "$up" -gt "$down" ] &&
    grep -q "^event: frame=$up block=5 idle holder=none below=none above=none at=(-7.500 1.0[0-9]* -6.500)$" "$out" ||
    fail "lifted again, the tall block does not go up on to the dais"
fi

cat >"$work/obstacle.txt" <<'SCRIPT'
# the leader walks to the slab's back, takes its handle and, the button held, pushes it north
5 place 0 -11.0 1 -2.6
20 free 0
25 stick 0 1
45 press grab
55 stick 0 0
100 stick 0 1
160 stick 0 0
170 release grab
SCRIPT
if answers_from "$sim" obstacle "the push obstacle" "$sample" --script "$work/obstacle.txt" --frames 200 --pad >/dev/null; then
  out="$work/obstacle.out"
  grep '^obstacle: \|^event: .*obstacle=0 ' "$out"
  grep -q '^obstacle: 0 size=2x1 ready active pushers=none at=(-11.000 1.000 -1.450)$' "$out" ||
    fail "the slab does not stand ready on the dais's north edge"
  took=$(first 'obstacle=0 ready active pushers=0 at=(-11.000 1.000 -1.450)')
  sink=$(first 'obstacle=0 sink active pushers=0 at=(-11.000 1.000 -1.450)')
  sunk=$(first 'obstacle=0 none settled pushers=none at=(-11.000 1.000 -1.450)')
  [ -n "$took" ] && [ "$took" -gt 45 ] || fail "the leader does not take the slab's handle"
  # Pushed toward the drop, it sinks there and settles, and its crew is let go.
  [ -n "$sink" ] && [ "$sink" -ge 100 ] && [ -n "$sunk" ] && [ "$sunk" -gt "$sink" ] ||
    fail "pushed toward the drop, the slab does not sink and settle"
  for cell in '(-12,-1)' '(-11,-1)'; do
    grep -q "^event: frame=$sunk cell $cell blocked$" "$out" || fail "the settled slab does not block $cell"
  done
  for cell in '(-12,-2)' '(-11,-2)'; do
    grep -q "^event: frame=$sink cell $cell freed$" "$out" || fail "the sinking slab does not free $cell"
  done
fi

cat >"$work/hazard.txt" <<'SCRIPT'
# the leader steps into the south-east corner, then onto the blade's sweep, back to the
# corner's edge, and out of the corner
10 place 0 22.5 0 -19
150 place 0 18.5 0 -21.5
200 place 0 22.5 0 -19
330 place 0 12 0 -19
SCRIPT
if answers_from "$sim" hazard "the push-kill blade" "$sample" --script "$work/hazard.txt" --frames 600 >/dev/null; then
  out="$work/hazard.out"
  grep '^hazard: \|^event: .*hazard=0 \|^Hazard: ' "$out"
  grep -q '^hazard: 0 at=(20.500 0.800 -23.900) keys=7 rest hits=0 last=none$' "$out" ||
    fail "the blade does not rest in the south wall"
  slid=$(first 'hazard=0 sliding-out hits=0 last=none')
  up=$(first 'hazard=0 spinning-up hits=0 last=none')
  sweep=$(first 'hazard=0 sweeping hits=0 last=none')
  hit=$(first 'hazard=0 sweeping hits=1 last=0')
  ending=$(first 'hazard=0 ending-sweep hits=[0-9]* last=0')
  down=$(first 'hazard=0 spinning-down hits=[0-9]* last=0')
  back=$(first 'hazard=0 sliding-back hits=[0-9]* last=0')
  rest=$(first 'hazard=0 rest hits=[0-9]* last=0')
  [ "$slid" = 10 ] || fail "the leader in the corner does not switch the blade on"
  [ -n "$up" ] && [ -n "$sweep" ] && [ "$up" -gt "$slid" ] && [ "$sweep" -gt "$up" ] ||
    fail "the blade does not slide out, then spin up, then sweep"
  [ -n "$hit" ] && [ "$hit" -ge 150 ] && [ "$hit" -lt 200 ] || fail "the blade does not hit the leader on its sweep"
  grep -q '^Hazard: the blade hits hero 0$' "$out" || fail "the hit is not said"
  # Switched off, it ends its sweep (3 s a lap at most) before it spins down and slides back.
  [ "$ending" = 330 ] || fail "the leader leaving the corner does not switch the blade off"
  [ -n "$down" ] && [ "$down" -gt "$ending" ] && [ "$down" -le $((ending + 150)) ] ||
    fail "the blade does not end its sweep before it spins down"
  [ -n "$back" ] && [ -n "$rest" ] && [ "$back" -gt "$down" ] && [ "$rest" -gt "$back" ] ||
    fail "the blade does not slide back into the wall once it stops"
fi

cat >"$work/light.txt" <<'SCRIPT'
# the leader walks to the turning mirror's crank, takes it, turns the mirror west onto the
# receptacle and holds it there
5 place 0 14.2 0 7.5
20 free 0
25 stick -1 0
40 press grab
45 release grab
50 stick 0 0
100 stick 0 -1
255 stick 0 0
SCRIPT
if answers_from "$sim" light "the light puzzle" "$sample" --script "$work/light.txt" --frames 400 --pad >/dev/null; then
  out="$work/light.out"
  grep '^light: \|^event: .*fired receptacle' "$out"
  # At the start the lamp lights the fixed mirror, whose ray then lights the turning mirror,
  # whose own ray shines south past everything.
  grep -q '^light: ray0=mirror0@(12.500 1.200 12.500) ray1=off ray2=off mirror0=arriving ' "$out" ||
    fail "the lamp's light does not reach the fixed mirror"
  chained=$(first 'light ray0=mirror0@(12.500 1.200 12.500) ray1=turning-mirror0@(12.500 1.200 7.500) ray2=none@([0-9.]* 1.300 -[0-9.]*) mirror0=activated,emitting turning-mirror0=activated,emitting,yaw=0,idle receptacle0=dark,lamps=0')
  [ -n "$chained" ] || fail "the fixed mirror's light does not reach the turning mirror, or its ray does not shine south"
  cranking=$(sed -n 's/^event: frame=\([0-9]*\) light .*turning-mirror0=activated,emitting,yaw=0,crank,user=0 .*/\1/p' "$out" | head -n 1)
  [ -n "$cranking" ] || fail "the leader does not take the crank"
  reached=$(sed -n 's/^event: frame=\([0-9]*\) light .*ray2=receptacle0@.* receptacle0=arriving,lamps=0$/\1/p' "$out" | head -n 1)
  [ -n "$reached" ] && [ -n "$cranking" ] && [ "$reached" -gt "$cranking" ] ||
    fail "turned, the mirror's ray does not reach the receptacle"
  # Held there, the four lamps light half a second apart and the receptacle is activated
  # with its list fired once.
  lamps=$(sed -n 's/^event: frame=\([0-9]*\) light .* receptacle0=[a-z]*,lamps=\([1-4]\)$/\2/p' "$out" | tr -d '\n')
  [ "$lamps" = 1234 ] || fail "the receptacle's lamps do not light one after the other: $lamps"
  lit=$(first 'fired receptacle0 list=0 activated')
  [ -n "$lit" ] && grep -q "^event: frame=$lit light .* receptacle0=activated,lamps=4$" "$out" ||
    fail "the receptacle is not activated with its four lamps lit"
  [ "$(grep -c '^event: frame=[0-9]* fired receptacle0 list=0 activated$' "$out")" = 1 ] ||
    fail "the receptacle's list does not fire once"
fi

cat >"$work/pad.txt" <<'SCRIPT'
10 stick -1 0
SCRIPT
cat >"$work/ball.txt" <<'SCRIPT'
# the leader walks west from its start into the ball and dribbles it into the cup
5 stick -1 0
45 stick 0 0
SCRIPT
if answers_from "$sim" ball "the ball course" "$sample" --script "$work/ball.txt" --frames 260 --pad >/dev/null; then
  out="$work/ball.out"
  grep '^ball\|^cup\|^spawner\|^event: .*ball=\|^event: .*cup=\|^event: .*spawner=' "$out"
  grep -q '^ball: 0 at=(-2.500 0.25[0-9] 0.000) in-play touch=none$' "$out" || fail "no ball lies in play by the start"
  grep -q '^cup: 0 at=(-4.500 0.00[0-9] 0.500) open ball=none$' "$out" || fail "the cup does not stand open west of the start"
  [ "$(grep -c '^ball: ' "$out")" = 3 ] || fail "the course does not have three balls"
  touched=$(first "ball=0 in-play touch=0 kick-ready at=.*")
  caught=$(first "cup=0 catching ball=0")
  swallowed=$(first "cup=0 swallowing ball=0")
  closed=$(first "cup=0 closed ball=none")
  [ -n "$touched" ] || fail "the leader does not take the ball"
  [ -n "$caught" ] && [ "$touched" -lt "$caught" ] || fail "the cup does not catch the dribbled ball"
  [ -n "$swallowed" ] && [ "$caught" -lt "$swallowed" ] || fail "the cup does not swallow the ball"
  [ -n "$closed" ] && [ "$swallowed" -le "$closed" ] || fail "the cup does not close after the swallow"
  grep -q "^event: frame=$closed ball=0 out " "$out" || fail "the swallowed ball stays in play"
  grep -q '^event: frame=[0-9]* cup=0 open ball=none$' "$out" || fail "the cup does not open again"
  grep -q '^event: frame=[0-9]* spawner=0 presenting on ball=[12] listed=1$' "$out" || fail "the machine presents no ball"
  grep -q '^event: frame=[0-9]* spawner=0 ejecting on ball=[12] ' "$out" || fail "the machine does not roll its ball out"
  grep -q '^Ball: the cup swallows a ball and closes$' "$out" || fail "the log does not say the swallow"
fi

cat >"$work/kick.txt" <<'SCRIPT'
# the leader walks into the ball, stops facing the cup, and holds the use button to charge
# its kick
5 stick -1 0
24 stick 0 0
26 press kick
48 release kick
SCRIPT
if answers_from "$sim" kick "the kick" "$sample" --script "$work/kick.txt" --frames 90 --pad >/dev/null; then
  out="$work/kick.out"
  grep '^event: .*ball=0\|^event: .*cup=0\|^Ball:' "$out"
  grep -q '^event: frame=2[0-9] ball=0 in-play touch=0 kick-ready aim=cup ' "$out" ||
    fail "the ball before the leader does not line up on the cup"
  grep -q '^event: frame=48 ball=0 kicked touch=0 kick-ready aim=cup ' "$out" || fail "the charge let go does not kick the ball"
  grep -q '^Ball: ball 0 is kicked at the cup$' "$out" || fail "the log does not say the kick at the cup"
  grep -q '^event: frame=[5-8][0-9] cup=0 catching ball=0$' "$out" || fail "the kick at the cup does not reach it"
fi

cat >"$work/pass.txt" <<'SCRIPT'
# the leader takes the ball and dribbles it north into the lever's zone, where the followers
# go to their marks east of the lever; there it turns east, toward them, and kicks: a pass
5 stick -1 0
22 stick -0.2 1
64 stick 0 0
140 stick 1 0
146 stick 0 0
150 press kick
170 release kick
SCRIPT
if answers_from "$sim" pass "the pass" "$sample" --script "$work/pass.txt" --frames 230 --pad >/dev/null; then
  out="$work/pass.out"
  grep '^event: .*ball=0\|^Ball:' "$out"
  grep -q '^event: frame=170 ball=0 kicked touch=0 kick-ready aim=hero1 ' "$out" || fail "the kick is not a pass to hero 1"
  grep -q '^Ball: ball 0 is passed to hero 1$' "$out" || fail "the log does not say the pass"
  grep -q '^event: frame=1[89][0-9] ball=0 in-play touch=1 \|^event: frame=2[0-2][0-9] ball=0 in-play touch=1 ' "$out" ||
    fail "hero 1 does not take the pass"
fi

cat >"$work/stick.txt" <<'SCRIPT'
10 stick -2 0
SCRIPT
cat >"$work/button.txt" <<'SCRIPT'
10 press start
SCRIPT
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
expect 2 "the pad's orders without --pad" "$sample" --script "$work/pad.txt"
expect 2 "a stick past its travel" "$sample" --script "$work/stick.txt" --pad
expect 2 "a button the pad orders do not name" "$sample" --script "$work/button.txt" --pad
[ "$failed" -eq 0 ] && echo "puzzle-sim follows the sample level's blocks and stones, drives the leader's pad and refuses bad folders, arguments and scripts"
exit "$failed"
