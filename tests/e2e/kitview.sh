#!/usr/bin/env bash
# kitview headless: files the readers refuse end it with exit code 1 and their message;
# the sample model is drawn under the sample lamps, the sample 2D panel (a scene and an
# animation) with and without its font, and the shared test clumps, when they are there,
# into pictures.
set -u
kitview=$(realpath "$1")
testdata=$2
sample=$3
source "$(dirname "$0")/headless.sh"
failed=0

# expect_refusal NAME TEXT ARGS...: exit code 1 and TEXT on standard error.
expect_refusal() {
  local name=$1 text=$2
  shift 2
  timeout "$(scaled 60)" "$kitview" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  if [ "$status" -ne 1 ]; then
    echo "FAIL: $name: exit code $status, not 1"; failed=1
  elif ! grep -qF -- "$text" "$work/$name.err"; then
    echo "FAIL: $name: standard error does not say \"$text\":"; cat "$work/$name.err"; failed=1
  fi
}

# A clump header whose size runs past the end of the file, and a dictionary header where
# the clump should be.
printf '\x10\x00\x00\x00\xff\xff\x00\x00\xff\xff\x03\x18' >"$work/long.dff"
printf '\x16\x00\x00\x00\x00\x00\x00\x00\xff\xff\x03\x18' >"$work/dictionary.dff"
expect_refusal long-chunk "$work/long.dff: chunk 0x10" "$work/long.dff" --out "$work/p.png"
expect_refusal wrong-chunk "$work/dictionary.dff: chunk 0x16" "$work/dictionary.dff" --out "$work/p.png"
expect_refusal missing "$work/none.dff: cannot be read" "$work/none.dff" --out "$work/p.png"
expect_refusal no-out "--out are needed" "$work/long.dff"
expect_refusal bad-size "bad size 0x10" "$work/long.dff" --out "$work/p.png" --size 0x10
expect_refusal bad-lamp "bad lamp red" "$work/long.dff" --out "$work/p.png" --lamp red
expect_refusal anim-bones "bar-two-bones.anm: the animation moves 2 bones, the clump's hierarchy has 3" \
  "$sample/models/bar.dff" --anim "$sample/models/bar-two-bones.anm" --out "$work/p.png"
expect_refusal time-alone "--time needs --anim" "$sample/models/bar.dff" --time 1 --out "$work/p.png"
expect_refusal anim-not-animation "crates.dff: chunk 0x10 at offset 12: expected chunk 0x1B" \
  "$sample/models/bar.dff" --anim "$sample/models/crates.dff" --out "$work/p.png"
[ -e "$work/p.png" ] && { echo "FAIL: a refused run wrote a picture"; failed=1; }

# The skinned bar, posed straight and bent: drawn, and the bent pose is another picture.
for time in 0 2; do
  if ! timeout "$(scaled 60)" "$kitview" "$sample/models/bar.dff" --anim "$sample/models/bar-bend.anm" --time "$time" \
      --out "$work/bar-$time.png" --size 160x120 >"$work/bar-$time.out" 2>&1 ||
     ! grep -qE "1 of 1 atomics drawn, 160x120, ([0-9]{4,}) pixels covered" "$work/bar-$time.out"; then
    echo "FAIL: the bar at time $time:"; cat "$work/bar-$time.out"; failed=1
  fi
done
if cmp -s "$work/bar-0.png" "$work/bar-2.png"; then
  echo "FAIL: the bar looks the same straight and bent"; failed=1
fi

# The bar as a model made on y is written, its root (its first bone) turned a quarter about
# x: drawn as it is and posed, it stands and bends where the plain bar does, the turn counted
# once, so the two pictures cover the same pixels within a hundredth. Seen from straight
# above, a standing bar shows little more than its top; a lying one would show its length.
covered() {
  local name=$1
  shift
  if ! timeout "$(scaled 60)" "$kitview" "$@" --out "$work/$name.png" --size 160x120 >"$work/$name.out" 2>&1; then
    echo "FAIL: $name: $(cat "$work/$name.out")" >&2; return 1
  fi
  sed -nE 's/.* ([0-9]+) pixels covered$/\1/p' "$work/$name.out"
}
declare -A cover
for pose in none 0 2; do
  options=(--view -1,1,-0.8)
  [ "$pose" = 0 ] && options=(--view 0,0,-1)
  for model in bar bar-turned; do
    animation=()
    [ "$pose" = none ] || animation=(--anim "$sample/models/$model-bend.anm" --time "$pose")
    cover[$model]=$(covered "$model-$pose" "$sample/models/$model.dff" "${animation[@]}" "${options[@]}")
  done
  plain=${cover[bar]} turned=${cover[bar-turned]}
  if [ -z "$plain" ] || [ -z "$turned" ] || [ $(( (plain - turned) * (plain - turned) * 10000 )) -gt $(( plain * plain )) ]; then
    echo "FAIL: pose $pose: the turned bar covers ${turned:-no} pixels, the plain bar ${plain:-no}"; failed=1
  fi
done

# The sample crates under each lamp: every atomic drawn, and each lamp's own colour.
for lamp in warm cold both; do
  out=$work/crates-$lamp.png
  if ! timeout "$(scaled 60)" "$kitview" "$sample/models/crates.dff" "$sample/models/crates.txd" --lamp "$lamp" --y-up \
      --out "$out" --size 160x120 >"$work/crates-$lamp.out" 2>&1; then
    echo "FAIL: crates under $lamp:"; cat "$work/crates-$lamp.out"; failed=1; continue
  fi
  if ! grep -qE "3 of 3 atomics drawn, 160x120, ([0-9]{4,}) pixels covered" "$work/crates-$lamp.out"; then
    echo "FAIL: crates under $lamp: $(cat "$work/crates-$lamp.out")"; failed=1
  fi
done
for pair in "warm cold" "warm both" "cold both"; do
  set -- $pair
  if cmp -s "$work/crates-$1.png" "$work/crates-$2.png"; then
    echo "FAIL: the crates look the same under the $1 and the $2 lamps"; failed=1
  fi
done

# The 2D panel: its scene fitted to the picture, with its font and without (its string
# then draws nothing), in a given view window, and as an animation whose first key frame
# turns its star green.
panel=$sample/ui/panel.2d
font="Panel=$sample/ui/panel-font.fnt"
draw_2d() {
  local name=$1 pattern=$2
  shift 2
  if ! timeout "$(scaled 60)" "$kitview" "$@" --out "$work/$name.png" --size 160x120 >"$work/$name.out" 2>&1 ||
     ! grep -qE "$pattern" "$work/$name.out"; then
    echo "FAIL: 2D $name:"; cat "$work/$name.out"; failed=1
  fi
}
draw_2d panel "2D scene of 5 objects, view .*, 160x120, ([0-9]{4,}) pixels covered" "$panel" --font "$font"
draw_2d panel-no-font "2D scene of 5 objects" "$panel"
draw_2d panel-window "view 0,0 120x80, 160x120, 19200 pixels covered" "$panel" --font "$font" --view 0,0,120,80
draw_2d panel-animation "2D animation of 5 objects, view .*, 160x120, ([0-9]{4,}) pixels covered" \
  "$sample/ui/panel.anm2d" --font "$font"
for pair in "panel panel-no-font" "panel panel-animation"; do
  set -- $pair
  if cmp -s "$work/$1.png" "$work/$2.png"; then
    echo "FAIL: the 2D pictures $1 and $2 are the same"; failed=1
  fi
done
[ "$(head -c 4 "$work/panel.png" | od -An -tx1 | tr -d ' ')" = "89504e47" ] || { echo "FAIL: panel: no PNG"; failed=1; }

# 2D refusals: a scene cut short inside its chunk, a font file that is no font, options
# of the other mode.
head -c 200 "$panel" >"$work/cut.2d"
printf '\xbc\x00\x00\x00' | dd of="$work/cut.2d" bs=1 seek=4 conv=notrunc status=none
expect_refusal cut-scene "cut.2d: chunk 0x" "$work/cut.2d" --out "$work/q.png"
expect_refusal font-not-font "panel.2d: chunk 0x1A5 at offset 12: expected chunk 0x199" "$panel" \
  --font "Panel=$panel" --out "$work/q.png"
expect_refusal bad-font "bad font Panel (name=file)" "$panel" --font Panel --out "$work/q.png"
expect_refusal bad-window "bad view window 0,0,0,5" "$panel" --view 0,0,0,5 --out "$work/q.png"
expect_refusal window-direction "takes a view window X,Y,W,H" "$panel" --view 1,2,3 --out "$work/q.png"
expect_refusal model-options "are for models, not 2D files" "$panel" --lamp warm --out "$work/q.png"
expect_refusal font-for-model "--font is for 2D files" "$sample/models/crates.dff" --font "$font" --out "$work/q.png"
[ -e "$work/q.png" ] && { echo "FAIL: a refused 2D run wrote a picture"; failed=1; }

if [ -d "$testdata" ]; then
  for model in teapot subrast-clump camera-clump; do
    [ -f "$testdata/$model.dff" ] || continue
    out=$work/$model.png
    if ! timeout "$(scaled 60)" "$kitview" "$testdata/$model.dff" --out "$out" --size 160x120 >"$work/$model.out" 2>&1; then
      echo "FAIL: $model:"; cat "$work/$model.out"; failed=1; continue
    fi
    # Every atomic drawn, a real share of the picture covered, a PNG written.
    if ! grep -qE "([0-9]+) of \1 atomics drawn, 160x120, ([0-9]{4,}) pixels covered" "$work/$model.out"; then
      echo "FAIL: $model: $(cat "$work/$model.out")"; failed=1
    fi
    [ "$(head -c 4 "$out" | od -An -tx1 | tr -d ' ')" = "89504e47" ] || { echo "FAIL: $model: no PNG"; failed=1; }
  done
else
  echo "kitview: no shared test clumps in $testdata; drawing them is skipped"
fi
exit $failed
