#!/usr/bin/env bash
# audioprobe on the sample data's stream files and sound dictionary (their headers, and
# what they render to a WAV file, the ambience's two channels each on its side), and its
# refusals of bad files.
set -u
audioprobe=$(realpath "$1")
sample=$2
source "$(dirname "$0")/headless.sh"
failed=0

# expect_lines FILE LINES...: exit code 0 and every line among what it prints.
expect_lines() {
  local file=$1
  shift
  if ! timeout "$(scaled 60)" "$audioprobe" "$file" >"$work/out" 2>"$work/err"; then
    echo "FAIL: $file: refused:"; cat "$work/err"; failed=1; return
  fi
  for line in "$@"; do
    grep -qxF -- "$line" "$work/out" || { echo "FAIL: $file does not print \"$line\":"; cat "$work/out"; failed=1; }
  done
}

expect_lines "$sample/Music.rws" \
  'stream file "Sample music": block size 4032 bytes, 2 segments, 1 track' \
  '  segment 1 "Chorus": 64512 bytes, 16 blocks, 2.601 s, loop starts 0' \
  '  track 0 "Music": IMA ADPCM, 22050 Hz, 2 channels, 4032 bytes per block, frame unit 36 bytes'
expect_lines "$sample/Speech.rws" \
  '  track 0 "Voice": PCM 16-bit, 22050 Hz, 1 channel, 2048 bytes per block, frame unit 2 bytes'
expect_lines "$sample/Ambience.rws" \
  'stream file "Sample ambience": block size 4032 bytes, 1 segment, 1 track' \
  '  segment 0 "Loop": 60480 bytes, 15 blocks, 2.400 s, loop starts 0' \
  '  track 0 "Drone": console ADPCM, 22050 Hz, 2 channels, 4032 bytes per block, frame unit 16 bytes, channels in runs of 2016 bytes'
expect_lines "$sample/Sounds.dict" \
  '  wave 1 "Noise": 22050 Hz, 16 bits, 1 channel, PCM 16-bit, 3308 frames, 0.150 s' \
  '  wave 2 "Chime": 22050 Hz, 4 bits, 1 channel, IMA ADPCM, 16576 frames, 0.752 s'

# expect_wav SOURCE SECONDS: --wav renders the file into a 16-bit stereo 44100 Hz WAV as long
# as the content (and the last mixing chunk of each part), whose sound (first to last sample
# above the noise floor, the silence a part begins or ends with left out) fills most of it.
expect_wav() {
  local file=$1 seconds=$2 wav="$work/$(basename "$1").wav"
  if ! timeout "$(scaled 120)" "$audioprobe" --wav "$wav" "$file" >"$work/out" 2>"$work/err"; then
    echo "FAIL: --wav $file: refused:"; cat "$work/err"; failed=1; return
  fi
  [ -s "$wav" ] || { echo "FAIL: --wav $file wrote no file"; failed=1; return; }
  local size header
  size=$(stat -c %s "$wav")
  # RIFF size, "WAVE", "fmt ", 16, PCM 1, 2 channels, 44100 Hz, 176400 bytes/s, 4, 16 bits, "data" size.
  header=$(od -An -v -t u4 -N 44 "$wav" | tr -s ' \n' ' ')
  read -r riff riffsize wave fmt fmtsize pcmch rate rateb blockbits data datasize <<<"$header"
  [ "$riff" = 1179011410 ] && [ "$wave" = 1163280727 ] && [ "$fmt" = 544501094 ] && [ "$data" = 1635017060 ] ||
    { echo "FAIL: --wav $file: not a RIFF WAVE header: $header"; failed=1; return; }
  [ "$fmtsize" = 16 ] && [ "$pcmch" = $((1 + 2 * 65536)) ] && [ "$rate" = 44100 ] && [ "$rateb" = 176400 ] &&
    [ "$blockbits" = $((4 + 16 * 65536)) ] ||
    { echo "FAIL: --wav $file: not 16-bit stereo PCM at 44100 Hz: $header"; failed=1; }
  [ "$datasize" = $((size - 44)) ] && [ "$riffsize" = $((size - 8)) ] ||
    { echo "FAIL: --wav $file: sizes $riffsize, $datasize for a file of $size bytes"; failed=1; }
  od -An -v -t d2 -j 44 -w4 "$wav" | awk -v want="$seconds" -v name="$file" '
    { if ($1 > 300 || $1 < -300 || $2 > 300 || $2 < -300) { if (!first) first = NR; last = NR } }
    END {
      span = (last - first + 1) / 44100; total = NR / 44100
      if (total < want - 0.01 || total > want + 0.15) {
        printf "FAIL: --wav %s: %.3f s rendered, not about %.3f s\n", name, total, want; exit 1 }
      if (!first || span < 0.85 * want) {
        printf "FAIL: --wav %s: sound lasts %.3f s of %.3f s\n", name, span, want; exit 1 }
    }' || failed=1
}

expect_wav "$sample/Music.rws" 5.20
expect_wav "$sample/Speech.rws" 3.34
expect_wav "$sample/Sounds.dict" 2.40
expect_wav "$sample/Ambience.rws" 2.40

# The ambience's channels lie in separate runs of each block: each must reach its own side,
# the left a 110 Hz note and the right one a fifth above, 165 Hz (zero crossings per second / 2).
od -An -v -t d2 -j 44 -w4 "$work/Ambience.rws.wav" | awk '
  NR > 1 { if ((l < 0) != ($1 < 0)) cl++; if ((r < 0) != ($2 < 0)) cr++ }
  { l = $1; r = $2 }
  END {
    left = cl / 2 / (NR / 44100); right = cr / 2 / (NR / 44100)
    if (left < 105 || left > 115 || right < 158 || right > 172) {
      printf "FAIL: --wav Ambience.rws: left %.1f Hz, right %.1f Hz, not 110 and 165\n", left, right; exit 1 }
  }' || failed=1

printf '\x09\x08\x00\x00\xff\x00\x00\x00\x65\x00\x02\x1c' >"$work/cut.dict"
# Refused runs: exit code 1, the reason on standard error, nothing on standard output.
while IFS='|' read -r file text; do
  timeout "$(scaled 60)" "$audioprobe" ${file:+"$file"} >"$work/refused.out" 2>"$work/refused.err"
  status=$?
  [ "$status" -eq 1 ] || { echo "FAIL: audioprobe $file: exit code $status, not 1"; failed=1; }
  grep -qF -- "$text" "$work/refused.err" || { echo "FAIL: audioprobe $file does not say \"$text\""; failed=1; }
  [ -s "$work/refused.out" ] && { echo "FAIL: audioprobe $file printed on a refusal"; failed=1; }
done <<CASES
$work/cut.dict|cut.dict: not a wave dictionary: 
$sample/GAME.KWN|GAME.KWN: not a wave dictionary or stream file: 
$work/none.rws|none.rws: cannot be read
|usage: audioprobe [--wav out.wav] file
CASES
exit $failed
