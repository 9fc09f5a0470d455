#!/usr/bin/env bash
# fx-sim on the sample folder: the effect service holds two prompt nodes and two cursor nodes,
# the pylons' arc, lightning and fire-ball nodes, the pool's water and puff nodes, the
# explosive pot's blast, wave and spark nodes, a screen filter, a flash sprite and a blur
# node, a distortion, a lens-flare, a quad and a gauge node, the HDR and time-scaling global nodes, and the torch's and the water's components;
# the gauge over the lever plays for its data, shown by the level's script; the
# demonstrations borrow one prompt for the lever and keep it
# playing, the other stays idle; the cursor plays for them, fades once dismissed (playing,
# no owner), goes idle and comes back, while the ball's stays idle; the torch's flame emits all along and its sparks
# burst every few seconds, each burst its own frame; the bonuses thrown leave sparkles; the
# particle show's braziers burn in turn and its crown bursts. What the player is told comes in
# order: the prompt shows, the cursor appears, goes and appears again.
# A folder that is not there, a damaged level and bad arguments end with exit codes 1 and 2
# and a message, never a crash.
set -u
sim=$1
sample=$2
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"

if answers_from "$sim" fx "the effects" "$sample" --frames 900 >/dev/null; then
  out="$work/fx.out"
  # The prompts' and the cursors' pools, the pylons' arc, lightning and fire-ball nodes, the
  # pool's water and puff nodes, the filter, flash and blur nodes, the distortion, flare,
  # quad and gauge nodes, the pot's explosion, shock wave and spark nodes, the blade's trail,
  # glow and hit nodes (one each), the HDR and time-scaling global nodes, the torch's
  # component and the water's three; the level's five particle nodes, the heroes' three dust
  # nodes, the braziers' four, the water's four and the blade's three.
  grep -q '^service: classes=18 nodes=24 globals=2 components=4 particle-nodes=19$' "$out" ||
    fail "the service does not hold eighteen pools of twenty-four nodes, two global nodes, four components, and nineteen particle nodes"
  said=$(grep '^Fx: ' "$out" | head -n 4 | tr '\n' '|')
  [ "$said" = "Fx: the lever's prompt shows|Fx: the aim cursor appears|Fx: the aim cursor goes|Fx: the aim cursor appears|" ] ||
    fail "the effects are not told in order: $said"
  # The lever's prompt plays for the demonstrations from its first frame on; the spare idles.
  [ "$(grep -c '^frame=[0-9]* node=0 class=CKInputIconNodeFx state=playing owner=demonstrations$' "$out")" = 900 ] ||
    fail "the lever's prompt does not play for the demonstrations in every frame"
  [ "$(grep -c '^frame=[0-9]* node=1 class=CKInputIconNodeFx state=idle owner=none$' "$out")" = 900 ] ||
    fail "the spare prompt node does not stay idle"
  # The gauge over the lever plays for its data (the effects' own owner) to the end.
  grep -q '^frame=900 node=[0-9]* class=CKCounterNodeFx state=playing owner=other$' "$out" ||
    fail "the lever's gauge does not play for its data"
  # The cursor: owned, then fading on its own (no owner), then idle, then owned again.
  states=$(sed -n 's/^frame=[0-9]* node=2 class=CKTargetCursorNodeFx state=\([a-z]*\) owner=\([a-z]*\)$/\1:\2/p' "$out" |
    uniq | tr '\n' ' ')
  case "$states" in
    "playing:demonstrations playing:none idle:none playing:demonstrations "*) ;;
    *) fail "the cursor does not play, fade, rest and play again: $states" ;;
  esac
  [ "$(grep -c '^frame=[0-9]* node=3 class=CKTargetCursorNodeFx state=idle owner=none$' "$out")" = 900 ] ||
    fail "the ball's cursor node does not stay idle with no ball lined up"
  # The pylons' arc plays for the demonstrations, borrowed again in the frame after it ends
  # (reserved and idle in the frame it ended); the fire ball plays for them all along; the
  # lightning's two nodes wait for a hero by the pylons.
  arc=$(grep -c '^frame=[0-9]* node=[0-9]* class=CKElectricArcNodeFx state=playing owner=demonstrations$' "$out")
  ended=$(grep -c '^frame=[0-9]* node=[0-9]* class=CKElectricArcNodeFx state=reserved owner=demonstrations$' "$out")
  [ "$arc" -gt 800 ] && [ "$ended" -ge 2 ] && [ $((arc + ended)) = 900 ] ||
    fail "the arc does not play and come back for the demonstrations: $arc frames playing, $ended ended"
  [ "$(grep -c '^frame=[0-9]* node=[0-9]* class=CKFireBallNodeFx state=playing owner=demonstrations$' "$out")" = 900 ] ||
    fail "the fire ball does not play for the demonstrations in every frame"
  [ "$(grep -c '^frame=[0-9]* node=[0-9]* class=CKLightningObjectNodeFx state=idle owner=none$' "$out")" = 1800 ] ||
    fail "a lightning node plays with no hero by the pylons"
  grep -q '^Arcs: an arc strikes between the pylons$' "$out" && grep -q '^Arcs: a fire ball circles the pylons$' "$out" ||
    fail "the pylons' arc and fire ball are not told"
  # The flame emits in most frames; the sparks burst at least twice, all at once.
  flame=$(grep -c '^frame=[0-9]* particles=0 live=[0-9]* emitted=[1-9]' "$out")
  [ "$flame" -gt 300 ] || fail "the torch's flame emits in only $flame frames"
  bursts=$(sed -n 's/^frame=[0-9]* particles=1 live=[0-9]* emitted=\([1-9][0-9]*\)$/\1/p' "$out")
  [ "$(echo "$bursts" | grep -c .)" -ge 2 ] || fail "the torch's sparks do not burst twice: '$bursts'"
  echo "$bursts" | awk '$1 < 32 || $1 > 48 { bad = 1 } END { exit bad }' || fail "a burst is not 40 +- 8 sparks: $bursts"
  # The bonuses thrown by the demonstrations leave sparkles along their flights.
  [ "$(grep -c '^frame=[0-9]* particles=2 live=[0-9]* emitted=[1-9]' "$out")" -gt 20 ] ||
    fail "the flying bonuses leave no trail of sparkles"
  # The particle show: its three braziers (nodes 8 to 10) burn in turn, each resting most of
  # its loop; its crown (node 11) only ever bursts, some 48 sparks at once.
  for brazier in 8 9 10; do
    burning=$(grep -c "^frame=[0-9]* particles=$brazier live=[0-9]* emitted=[1-9]" "$out")
    resting=$(grep -c "^frame=[0-9]* particles=$brazier live=[0-9]* emitted=0$" "$out")
    [ "$burning" -gt 30 ] && [ "$resting" -gt 200 ] ||
      fail "brazier $brazier of the show does not take its turns: $burning frames burning, $resting resting"
  done
  crown=$(sed -n 's/^frame=[0-9]* particles=11 live=[0-9]* emitted=\([1-9][0-9]*\)$/\1/p' "$out")
  [ "$(echo "$crown" | grep -c .)" -ge 1 ] || fail "the show's crown never bursts"
  echo "$crown" | awk '$1 < 40 || $1 > 56 { bad = 1 } END { exit bad }' || fail "the crown does not burst 48 +- 8 sparks: $crown"
  # The level's screen show: its tint, then its distortion, then its lens flare, each through
  # its node, turn after turn.
  first() { grep -m1 "^frame=[0-9]* node=[0-9]* class=$1 state=playing" "$out" | sed 's/^frame=\([0-9]*\) .*/\1/'; }
  tint=$(first CKFilterNode2dFx); distortion=$(first CKDistortionNodeFx); flare=$(first CKLensFlareNodeFx)
  [ -n "$tint" ] && [ -n "$distortion" ] && [ -n "$flare" ] && [ "$tint" -lt "$distortion" ] && [ "$distortion" -lt "$flare" ] ||
    fail "the screen show does not play its tint, distortion and flare in turn: '$tint' '$distortion' '$flare'"
  grep -q '^result: frames=900 ' "$out" || fail "the last line does not count 900 frames"
fi

damaged_copy "$sample"
expect() {  # code, what, arguments...
  refuses "$sim" fx-sim "$@"
}
expect 1 "a folder that is not there" "$work/nothing" --frames 5
expect 1 "a damaged level" "$work/damaged" --frames 5
expect 2 "no arguments"
expect 2 "no frame count" "$sample"
expect 2 "a frame count that is no number" "$sample" --frames many
expect 2 "no frames" "$sample" --frames 0
expect 2 "an empty folder name" "" --frames 5

[ "$failed" -eq 0 ] && echo "fx-sim follows the sample level's effects and refuses bad folders and arguments"
exit "$failed"
