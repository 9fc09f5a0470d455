#!/usr/bin/env bash
# script-sim on the sample folder, the leader taken to the arena's north doorway, to the
# south-west zone and then to the exit, at 30 frames a second until the level's script
# finishes the level: the whole chain of the level's script against its golden log (the
# screen show playing its turns round and round from the first frame; the
# pacer's gate releasing the path walker, the doorway's detector firing the trigger that
# sends 0x500 to the scene, the scene opening, playing and closing with its bands' colour;
# the second scene's blocs starting and ending one after another, its path's flag and its
# start event signalling their triggers; the exit's detector firing the trigger that tells
# the game manager the level is finished).
# At 144 frames a second the scene's chain, from its trigger on, comes at the same times
# within a few frames, and its fades take as long. A folder that is not there, a damaged level and bad arguments
# end with exit codes 1 and 2 and a message, never a crash.
set -u
sim=$1
sample=$2
golden=$(dirname "$0")/script_sim.golden
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"

# The leader waits, goes to the doorway, stays while the scene plays, goes to the
# south-west zone and stays while the second scene plays, then goes to the exit.
route=$work/route.txt
cat >"$route" <<'ROUTE'
0   0 0 0
3   0 0 0
5   0 0 18
13  0 0 18
17  -15 0 -8
42  -15 0 -8
46  19 0 15
ROUTE

# The blocs of the two cut-scenes, without the screen show's (which plays round and round).
scenes_blocs() {
  grep -Ev ' bloc=(CKPauseCinematicBloc#[2-7]|CKStartEventCinematicBloc#[1-6]) ' "$1"
}
# "t what" for the scene's chain: its trigger, its message, its states and the level's end.
chain() {
  sed -n -e 's/^frame=[0-9]* t=\([^ ]*\) fire trigger=CKTrigger#0$/\1 fire/p' \
    -e 's/^frame=[0-9]* t=\([^ ]*\) message to=CKCinematicScene#0 id=0x0500$/\1 play/p' \
    -e 's/^frame=[0-9]* t=\([^ ]*\) scene=CKCinematicScene#0 state=\([a-z]*\)$/\1 \2/p' \
    -e 's/^frame=[0-9]* t=\([^ ]*\) level finished$/\1 finished/p' "$1"
}
# The second scene's states, and how many of its blocs started and ended.
second() {
  sed -n -e 's/^frame=[0-9]* t=[^ ]* scene=CKCinematicScene#1 state=\([a-z]*\)$/\1/p' "$1" | tr '\n' ' '
}

for fps in 30 144; do
  answers_from "$sim" "script$fps" "the level at $fps frames a second" "$sample" --frames 8000 --fps "$fps" \
    --path "$route" >/dev/null ||
    continue
  grep -v '^frame=' "$work/script$fps.out"
  chain "$work/script$fps.out" >"$work/chain$fps"
  [ "$(cut -d' ' -f2 "$work/chain$fps" | tr '\n' ' ')" = "fire play opening playing closing idle finished " ] ||
    fail "$fps fps: the scene's chain is $(cut -d' ' -f2 "$work/chain$fps" | tr '\n' ' ')"
  [ "$(second "$work/script$fps.out")" = "opening playing closing idle " ] ||
    fail "$fps fps: the second scene's states are $(second "$work/script$fps.out")"
  started=$(scenes_blocs "$work/script$fps.out" | grep -c ' bloc=.* started$')
  ended=$(scenes_blocs "$work/script$fps.out" | grep -c ' bloc=.* ended$')
  # The doorway scene's two blocs and the second scene's sixteen, each once.
  [ "$started" -eq 18 ] && [ "$ended" -eq 18 ] || fail "$fps fps: $started blocs started and $ended ended, not 18"
  # The screen show plays from the first frame and again after its round; its turns' triggers
  # send the tint, the distortion, the flare, the blur and the glow their play message in
  # that order (the first round's tint comes before the log's first frame).
  grep -q '^frame=1 t=[^ ]* scene=CKCinematicScene#3 state=playing$' "$work/script$fps.out" ||
    fail "$fps fps: the screen show does not play from the first frame"
  [ "$(grep -c '^frame=[0-9]* t=[^ ]* scene=CKCinematicScene#3 state=playing$' "$work/script$fps.out")" -ge 2 ] ||
    fail "$fps fps: the screen show does not play again after its round"
  played=$(sed -n 's/^frame=[0-9]* t=[^ ]* message to=\(CK[A-Za-z]*FxData\)#0 id=0x1b00$/\1/p' "$work/script$fps.out" | tr '\n' ' ')
  case "$played" in
    *"CKFilterFxData CKDistortionFxData CKLensFlareFxData CKBlurFxData CKHDRFxData "*) ;;
    *) fail "$fps fps: the screen show's turns do not play in order: $played" ;;
  esac
  # The two cut-scenes and the screen show's two rounds.
  grep -q "^result: frames=[0-9]* fired=[0-9]* messages=[0-9]* scenes=4\$" "$work/script$fps.out" ||
    fail "$fps fps: the last line does not count four scenes"
done

# The end of the second scene's spoken line is heard on the sound stream's own thread, a
# frame either way: the lines that follow from it (the sequence bloc's end, its group's end
# and the interface bloc after it) are left out of the comparison; the counts above hold
# them.
steady() {
  grep '^frame=' "$1" |
    grep -Ev ' bloc=(CKSekensorCinematicBloc#0 ended|CKGroupBlocCinematicBloc#0 ended|CKFlashUICinematicBloc#0 (started|ended))$'
}
if [ -s "$work/chain30" ]; then
  if ! diff <(steady "$work/script30.out") <(steady "$golden") >"$work/golden.diff"; then
    fail "the log at 30 frames a second is not the golden log: $(head -n 12 "$work/golden.diff")"
  fi
fi
if [ -s "$work/chain30" ] && [ -s "$work/chain144" ]; then
  # From the trigger's firing on, the scene's steps within three frames of 30 a second (its
  # camera bloc hands the view over on its first update and counts its seconds from the
  # next, so it ends up to two frames past them at any rate), and
  # each fade as long within 0.05 s. (The route is walked by whole frames, so the leader gets
  # to the doorway and to the exit a little apart.)
  paste -d' ' "$work/chain30" "$work/chain144" | awk '
      $2 == "fire" { a = $1; b = $3 }
      $2 != "finished" { d = ($1 - a) - ($3 - b); if (d < 0) d = -d; if (d > 0.1) { printf "%s at %s and %s\n", $2, $1, $3; bad = 1 } }
      $2 == "opening" { o30 = $1; o144 = $3 } $2 == "playing" { f30 = $1 - o30; f144 = $3 - o144 }
      $2 == "closing" { c30 = $1; c144 = $3 } $2 == "idle" { g30 = $1 - c30; g144 = $3 - c144 }
      END {
        printf "fade in %.3f s and %.3f s, fade out %.3f s and %.3f s at 30 and 144 frames a second\n", f30, f144, g30, g144
        if (f30 - f144 > 0.05 || f144 - f30 > 0.05 || g30 - g144 > 0.05 || g144 - g30 > 0.05) bad = 1
        if (f30 < 0.7 || f30 > 0.9 || g30 < 0.7 || g30 > 0.9) bad = 1
        exit bad
      }' || fail "the scene's chain at 144 frames a second is not that at 30"
fi

damaged_copy "$sample"
expect() {  # code, what, arguments...
  refuses "$sim" script-sim "$@"
}
expect 1 "a folder that is not there" "$work/nothing" --frames 10
expect 1 "a damaged level" "$work/damaged" --frames 10
expect 2 "no arguments"
expect 2 "no frame count" "$sample"
expect 2 "a frame count of 0" "$sample" --frames 0
expect 2 "a frame count that is no number" "$sample" --frames ten
expect 2 "--frames without a count" "$sample" --frames
expect 2 "a frame rate of 5" "$sample" --frames 10 --fps 5
expect 2 "two folders" "$sample" "$sample" --frames 10
printf '0 0 0 0\n1 nowhere 0 0\n' >"$work/bad-route.txt"
expect 2 "a route with a point that is no number" "$sample" --frames 10 --path "$work/bad-route.txt"

[ "$failed" -eq 0 ] && echo "script-sim plays the sample level's script as its golden log says and refuses bad folders and arguments"
exit "$failed"
