#!/usr/bin/env bash
# cam-sim on the sample folder: the leading hero walks to the crate and waits in its
# beacon's zone, steps into the arena's east corridor, then its north doorway, then back
# into the arena's middle, and walks a little in each once the view has come. The view goes from the classic follow camera
# to the corridor's path camera, the doorway's fixed camera and the classic camera again, each
# change blended or cut as the service decides, and every blend ends; the beacon takes the
# focus while the hero waits by the crate and never in the sectors far from it; the crate
# shakes as the hero runs into it, and the view with it; once a blend is over the view has its camera's field of view and far
# distance. Runs at 30 and at 60 frames a second agree wherever the view has settled.
# A folder that is not there, a damaged level, bad scripts and bad arguments end with exit
# codes 1 and 2 and a message, never a crash.
set -u
sim=$1
sample=$2
source "$(dirname "$0")/headless.sh"
source "$(dirname "$0")/probe.sh"

classic=CKCameraClassicTrack2
path=CKCameraPathTrack
fixed=CKCameraFixTrack
walk=$work/walk.txt
cat >"$walk" <<'EOF'
# t x y z: against the crate, into the east corridor, the north doorway (beside the zone
# that plays the level's scene), then the arena's middle.
0 0 0 0
1 0 0 0
3 5.2 0 4
7 5.2 0 4
7.01 19 0 -2
10 19 0 0
17 19 0 0
20 19 0 4
23 19 0 4
23.01 4 0 17
25 4 0 18
35 4 0 18
37 4.5 0 19.5
39 4.5 0 19.5
39.01 -4 0 -4
41 0 0 0
59 0 0 0
62 -6 0 5
65 -6 0 5
68 0 0 0
70 0 0 0
EOF
last=70
# The steps into the corridor, the doorway and the arena, and the cameras in turn.
jumps=(7.01 23.01 39.01)
cameras=("$classic" "$path" "$fixed" "$classic")

# The frame lines as "t camera x y z ax ay az fov far flags focus quake".
table() {
  sed -n 's/^frame=[0-9]* t=\([^ ]*\) camera=\([^ ]*\) pos=(\([^)]*\)) at=(\([^)]*\)) fov=\([^ ]*\) far=\([^ ]*\) flags=\([0-9a-f]\{8\}\) focus=\([01]\) quake=\([01]\)$/\1 \2 \3 \4 \5 \6 \7 \8 \9/p' "$1"
}
# Blending is bit 3 of the service's flags: the flags' last hex digit is 8 or more.
blending='index("89abcdef", substr($11, 8, 1)) > 0'

ran=
for fps in 30 60; do
  frames_asked=$((last * fps)) answers_from "$sim" "cam$fps" "the walk at $fps frames a second" "$sample" --path "$walk" \
    --fps "$fps" >/dev/null ||
    continue
  ran="$ran $fps"
  out="$work/cam$fps.out"
  grep -v '^frame=' "$out"
  table "$out" >"$work/table$fps"
  frames=$((last * fps))
  [ "$(grep -c '^frame=' "$out")" = $((frames + 1)) ] && [ "$(wc -l <"$work/table$fps")" = $((frames + 1)) ] ||
    fail "$fps fps: not one well-formed line for each of the frames 0 to $frames"
  awk -v fps="$fps" '{ if ($1 != sprintf("%.4f", (NR - 1) / fps)) bad = 1 } END { exit bad }' "$work/table$fps" ||
    fail "$fps fps: a frame's time is not its number over $fps"
  grep -q "^result: frames=$frames cameras=$classic,$path,$fixed\$" "$out" ||
    fail "$fps fps: the last line does not name the three cameras in order"
  sequence=$(awk '$2 != seen { s = s (s ? "," : "") $2; seen = $2 } END { print s }' "$work/table$fps")
  [ "$sequence" = "$classic,$path,$fixed,$classic" ] ||
    fail "$fps fps: the view went through $sequence, not $classic, $path, $fixed, $classic"
  # Each change comes on the first frame after the hero's step, said on an event line.
  for k in 0 1 2; do
    from=${cameras[k]} to=${cameras[k + 1]} step=${jumps[k]}
    line=$(grep "^event: frame=[0-9]* t=[0-9.]* camera $from -> $to (\(blend\|cut\))\$" "$out")
    t=$(echo "$line" | sed -n 's/^event: frame=[0-9]* t=\([0-9.]*\) .*/\1/p')
    [ "$(echo "$line" | grep -c .)" = 1 ] &&
      awk -v t="$t" -v j="$step" -v fps="$fps" 'BEGIN { exit !(t > j && t <= j + 1 / fps + 0.0001) }' ||
      fail "$fps fps: the change from $from to $to is not said once, on the first frame after the step at $step s ('$line')"
  done
  [ "$(grep -c '^event: ' "$out")" = 3 ] || fail "$fps fps: not three changes of camera"
  # Every blend ends before the next change, and the last before the run's end.
  awk "{ b = $blending }"' $2 != cam { if (NR > 1 && pb) bad = 1; cam = $2 } { pb = b } END { exit bad || pb }' \
    "$work/table$fps" || fail "$fps fps: a blend was still running when the camera changed or the run ended"
  awk '$1 >= 3.6 && $1 <= 7 && $12 != 1 { bad = 1 } END { exit bad }' "$work/table$fps" ||
    fail "$fps fps: the beacon does not hold the focus while the hero waits by the crate"
  awk '$1 >= 8 && $1 <= 39 && $12 != 0 { bad = 1 } END { exit bad }' "$work/table$fps" ||
    fail "$fps fps: a beacon takes the focus while the hero is in the corridor or the doorway"
  grep -q ' quake=1$' "$out" && grep -q ' quake=0$' "$out" || fail "$fps fps: the crate's shake does not shake the view"
  # Once blended in, each camera's field of view and far distance.
  awk -v c="$classic" -v p="$path" -v f="$fixed" "{ b = $blending }"'
      !b { n[$2]++
           want = $2 == c ? "60.000 160.000" : $2 == p ? "55.000 120.000" : $2 == f ? "50.000 120.000" : "?"
           if ($9 " " $10 != want) { print "t=" $1 " " $2 " fov=" $9 " far=" $10; bad = 1 } }
      END { exit bad || !n[c] || !n[p] || !n[f] }' "$work/table$fps" >"$work/lens$fps" ||
    fail "$fps fps: a camera's view, blended in, has not its field of view and far distance: $(head -n 3 "$work/lens$fps")"
done

# 30 against 60 frames a second. Where both views have been out of their blends for a second
# with the same camera, their positions (at the same times) and directions agree within the
# tolerances; each blend lasts as long at both rates, and so do the quakes, within a tenth.
# Measured: the two rates differ by 0.104 at most in position and 0.012 in direction (the
# speed blends and the follow camera's pursuit leave the classic camera at a slightly
# different bearing; the crate's quake may start a frame apart), and the blends by
# 0.05 s. A camera service that took each frame for twice its time at 60 frames a second
# differs by 16 in position and 1.18 in direction (the path camera rides its rail twice as
# fast) and ends its blends in half the time; a blend run at twice the frame time ends in
# 3.8 s instead of 8.5 s; quakes run so shake the view half as long; a beacon turn so turns
# the view 0.105 away.
position_tolerance=0.25
direction_tolerance=0.03
if [ "$ran" = " 30 60" ]; then
  awk -v settle=1 -v ptol="$position_tolerance" -v atol="$direction_tolerance" "{ b = $blending }"'
      { if (b || FNR == 1) since = $1 }
      FNR == NR { if ($1 - since >= settle) { cam[$1] = $2; for (i = 3; i <= 8; i++) v[$1, i] = $i }; next }
      $1 - since >= settle && ($1 in cam) && cam[$1] == $2 {
        n++
        dp = sqrt(($3 - v[$1, 3]) ^ 2 + ($4 - v[$1, 4]) ^ 2 + ($5 - v[$1, 5]) ^ 2)
        da = sqrt(($6 - v[$1, 6]) ^ 2 + ($7 - v[$1, 7]) ^ 2 + ($8 - v[$1, 8]) ^ 2)
        if (dp > wp) { wp = dp; tp = $1 }
        if (da > wa) { wa = da; ta = $1 }
      }
      END {
        printf "30 against 60 fps: %d settled times, positions %.4f apart at most (t=%s), directions %.4f (t=%s)\n", n, wp, tp, wa, ta
        exit n < 600 || wp > ptol || wa > atol
      }' "$work/table30" "$work/table60" ||
    fail "the views at 30 and 60 frames a second do not agree once settled (tolerances $position_tolerance and $direction_tolerance)"
  # Blend lengths in order, and the time the view shook.
  lengths() {
    awk "{ b = $blending }"' b && !pb { start = $1 } !b && pb { printf "%.4f ", $1 - start } { pb = b }' "$1"
  }
  b30=$(lengths "$work/table30")
  b60=$(lengths "$work/table60")
  echo "blends at 30 fps: $b30; at 60 fps: $b60"
  awk -v a="$b30" -v b="$b60" 'BEGIN { n = split(a, x, " "); m = split(b, y, " ")
      if (n != 3 || m != 3) exit 1
      for (i = 1; i <= n; i++) if ((x[i] - y[i]) ^ 2 > (0.1 * x[i]) ^ 2) exit 1 }' ||
    fail "the blends do not last as long at 30 as at 60 frames a second ($b30/$b60)"
  q30=$(grep -c ' quake=1$' "$work/cam30.out")
  q60=$(grep -c ' quake=1$' "$work/cam60.out")
  awk -v a="$q30" -v b="$q60" 'BEGIN { exit (a / 30 - b / 60) ^ 2 > (0.1 * a / 30) ^ 2 }' ||
    fail "the view shakes for $q30 frames at 30 fps and $q60 frames at 60 fps: not as long"
fi

damaged_copy "$sample"
bad_script() {  # name, lines...
  local file=$work/$1
  shift
  printf '%s\n' "$@" >"$file"
}
bad_script words.txt "0 0 0 0" "1 2 three 4"
bad_script three.txt "0 0 0 0" "1 2 3"
bad_script back.txt "0 0 0 0" "2 1 0 0" "1 2 0 0"
bad_script same.txt "0 0 0 0" "1 1 0 0" "1 2 0 0"
bad_script negative.txt "-1 0 0 0" "1 2 0 0"
bad_script infinite.txt "0 0 0 0" "1 inf 0 0"
bad_script empty.txt "# only a comment" ""
expect() {  # code, what, arguments...
  refuses "$sim" cam-sim "$@"
}
expect 1 "a folder that is not there" "$work/nothing" --path "$walk"
expect 1 "a damaged level" "$work/damaged" --path "$walk"
expect 1 "a script that is not there" "$sample" --path "$work/nowhere.txt"
expect 1 "a script line with a word for a number" "$sample" --path "$work/words.txt"
expect 1 "a script line of three numbers" "$sample" --path "$work/three.txt"
expect 1 "a script whose times go back" "$sample" --path "$work/back.txt"
expect 1 "a script with a time twice" "$sample" --path "$work/same.txt"
expect 1 "a script with a negative time" "$sample" --path "$work/negative.txt"
expect 1 "a script with an infinite coordinate" "$sample" --path "$work/infinite.txt"
expect 1 "a script without a point" "$sample" --path "$work/empty.txt"
expect 2 "no arguments"
expect 2 "no script" "$sample"
expect 2 "--path without a file" "$sample" --path
expect 2 "a frame rate of 9" "$sample" --path "$walk" --fps 9
expect 2 "a frame rate of 241" "$sample" --path "$walk" --fps 241
expect 2 "a frame rate that is no number" "$sample" --path "$walk" --fps fast
expect 2 "--fps without a rate" "$sample" --path "$walk" --fps
expect 2 "two folders" "$sample" "$sample" --path "$walk"
expect 2 "an unknown option" "$sample" --path "$walk" --speed 2

[ "$failed" -eq 0 ] &&
  echo "cam-sim follows the sample level's cameras, focus and quakes alike at 30 and 60 frames a second, and refuses bad folders, scripts and arguments"
exit "$failed"
