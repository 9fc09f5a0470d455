#!/usr/bin/env bash
# videoprobe on the sample folder's start-up video prints what the build made it with; a
# copy cut inside its header, and a file that is no video, end with the video error and
# exit code 1. The sample's texture dictionary, which FFmpeg takes for MPEG sound, and the
# same stamped by an older kit, which FFmpeg's own texture reader takes, are refused by name.
set -u
probe=$1
sample=$2
source "$(dirname "$0")/headless.sh"
failed=0

line=$("$probe" "$sample/STARTUP.MKV" 2>"$work/whole.err")
status=$?
expected="frames=50 size=640x360 rate=25 duration=2 audio-tracks=1"
if [ "$status" -ne 0 ] || [ "$line" != "$expected" ]; then
  echo "FAIL: the start-up video: exit code $status, printed '$line', not '$expected'"
  cat "$work/whole.err"
  failed=1
fi

head -c 64 "$sample/STARTUP.MKV" >"$work/cut.mkv"
head -c 4096 /dev/zero >"$work/zeros.mkv"
for bad in cut zeros; do
  "$probe" "$work/$bad.mkv" >"$work/$bad.out" 2>"$work/$bad.err"
  status=$?
  if [ "$status" -ne 1 ] || ! grep -q "videoprobe: .*$bad.mkv: ." "$work/$bad.err" || [ -s "$work/$bad.out" ]; then
    echo "FAIL: $bad.mkv: exit code $status, error '$(cat "$work/$bad.err")'"
    failed=1
  fi
done
cp "$sample/models/crates.txd" "$work/crates.txd"
cp "$sample/models/crates.txd" "$work/old.txd"
printf '\xff\xff\x03\x18' | dd of="$work/old.txd" bs=1 seek=8 conv=notrunc status=none
for case in "crates mp3" "old txd"; do
  read -r name format <<<"$case"
  "$probe" "$work/$name.txd" >"$work/$name.out" 2>"$work/$name.err"
  status=$?
  expected="videoprobe: $work/$name.txd: video format '$format' is not played"
  # The video's own refusal line comes first, then the tool's.
  if [ "$status" -ne 1 ] || [ "$(tail -n 1 "$work/$name.err")" != "$expected" ] || [ -s "$work/$name.out" ] ||
     ! grep -q "^K_Err: the video file $work/$name.txd cannot be played: video format '$format' is not played$" "$work/$name.err"; then
    echo "FAIL: $name.txd: exit code $status, error '$(cat "$work/$name.err")', not '$expected'"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "videoprobe reads the start-up video, refuses the damaged ones and the dictionaries"
exit "$failed"
