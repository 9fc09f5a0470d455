#!/usr/bin/env bash
# Runs the real program headless on the sample data and takes a frame through the
# platform's capture seam: it must show the sample arena, not a cleared screen.
set -u
program=$1
sample=$2
check=$3
source "$(dirname "$0")/headless.sh"
fail() { echo "FAIL: $*"; cat "$work/run.err" 2>/dev/null; exit 1; }

picture=$work/frame.png
BRELUNE_CAPTURE="90:$picture" timeout -s TERM "$(scaled 60)" "$program" -Path "$sample/" >"$work/run.out" 2>"$work/run.err" &
pid=$!
for _ in $(seq 1 "$(ticks 60)"); do
  [ -s "$picture" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"
[ -s "$picture" ] || fail "no frame was captured"
# A cleared screen has one colour; the arena behind the first box, seen from behind the
# leading hero through its haze, has textured ground, walls and props: some 490 colours.
"$check" "$picture" --min-colours 300 --max-share 0.4 || fail "the frame does not show the scene"
echo "the captured frame shows the scene"
