#!/usr/bin/env bash
# audioprobe on the sample data's stream files, and its refusals of bad files.
set -u
audioprobe=$(realpath "$1")
sample=$2
source "$(dirname "$0")/headless.sh"
failed=0

# expect_lines FILE LINES...: exit code 0 and every line among what it prints.
expect_lines() {
  local file=$1
  shift
  if ! timeout 60 "$audioprobe" "$file" >"$work/out" 2>"$work/err"; then
    echo "FAIL: $file: refused:"; cat "$work/err"; failed=1; return
  fi
  for line in "$@"; do
    grep -qxF -- "$line" "$work/out" || { echo "FAIL: $file does not print \"$line\":"; cat "$work/out"; failed=1; }
  done
}

expect_lines "$sample/Music.rws" \
  'stream file "Sample music": block size 4032 bytes, 2 segments, 1 track' \
  '  segment 1 "Chorus": 64512 bytes, 16 blocks, 2.601 s, loop starts 0'
expect_lines "$sample/Speech.rws" \
  '  track 0 (no name): PCM 16-bit, 22050 Hz, 1 channel, 2048 bytes per block, frame unit 2 bytes'

printf '\x09\x08\x00\x00\xff\x00\x00\x00\x65\x00\x02\x1c' >"$work/cut.dict"
# Refused runs: exit code 1, the reason on standard error, nothing on standard output.
while IFS='|' read -r file text; do
  timeout 60 "$audioprobe" ${file:+"$file"} >"$work/refused.out" 2>"$work/refused.err"
  status=$?
  [ "$status" -eq 1 ] || { echo "FAIL: audioprobe $file: exit code $status, not 1"; failed=1; }
  grep -qF -- "$text" "$work/refused.err" || { echo "FAIL: audioprobe $file does not say \"$text\""; failed=1; }
  [ -s "$work/refused.out" ] && { echo "FAIL: audioprobe $file printed on a refusal"; failed=1; }
done <<CASES
$work/cut.dict|cut.dict: not a wave dictionary: 
$sample/GAME.KWN|GAME.KWN: not a wave dictionary or stream file: 
$work/none.rws|none.rws: cannot be read
|usage: audioprobe file
CASES
exit $failed
