#!/usr/bin/env bash
# What a player hears in play: OpenAL Soft writes the real program's mix to a WAV file (its
# wave back end) while the program goes through the menus into level 1, where the player
# runs the leader to the signpost in the arena's north-west corner and stands there a while,
# runs it east from there into the quiet sector and straight back out of it, and stands on
# the bridge. soundscan tells the sample's music, speech and effects apart in the recording,
# window by window, and over the level's play: the music sounds throughout but for the
# leader's visit to the quiet sector, where the level's music detector stops it (once, for
# no longer than the visit, and it comes back after; and for a blink as the level's music
# takes over from the menus'), the signpost says its lines in turn while the leader stands
# by it and the music dips under each, the lantern hums while the leader (and the listener
# with it) is in the arena. First, that soundscan tells them apart: the sample's
# stream files and sound dictionary, each rendered alone by audioprobe, show what they hold
# and next to nothing of the others.
# The mix keeps pace with the clock, so a machine too busy to keep pace can make a run fail
# that would pass: a run that fails is looked at again with what it says of its own pace
# (the streams' gaps the game counted, and the game's clock against the recording's). A run
# that could not keep pace is said so and tried again, three runs in all, after which the
# test is skipped (exit code 77); a run that failed while the machine kept pace fails.
set -u
program=$1
sample=$2
scan=$3
probe=$4
source "$(dirname "$0")/headless.sh"
trap 'cleanup_work; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$work/run.out" ] && { echo "--- what the game said and when the script marked"; grep -E "^(Subtitle|Key script|Sector)" "$work/run.out"; }
  for f in run.out run.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -n 40 "$work/$f"; }
  done
  exit 1
}

# The value a fraction of the way up an array's first n values (which it sorts).
quantile='function quantile(a, n, f,   i, j, t) {
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  return n ? a[1 + int(f * (n - 1))] : 0
}'

for file in Music.rws Speech.rws Sounds.dict; do
  "$probe" --wav "$work/$file.wav" "$sample/$file" >/dev/null 2>"$work/probe.err" ||
    fail "audioprobe $file: $(cat "$work/probe.err")"
  "$scan" "$work/$file.wav" >"$work/$file.scan" 2>"$work/scan.err" || fail "soundscan $file: $(cat "$work/scan.err")"
done
# Per file: the music's median and the highest speech, hum and chime.
apart=$(for file in Music.rws Speech.rws Sounds.dict; do
  awk -v name="$file" "$quantile"'
    NR > 1 { n++; m[n] = $2; if ($4 > s) s = $4; if ($5 > h) h = $5; if ($6 > c) c = $6 }
    END { printf "%s %.4f %.4f %.4f %.4f\n", name, quantile(m, n, 0.5), s, h, c }' "$work/$file.scan"
done)
echo "$apart"
echo "$apart" | awk '
  { music[$1] = $2; speech[$1] = $3; hum[$1] = $4; chime[$1] = $5 }
  END {
    bad = 0
    if (music["Music.rws"] < 0.1 || speech["Music.rws"] > 0.005 || chime["Music.rws"] > 0.002) { print "FAIL: the music alone"; bad = 1 }
    if (speech["Speech.rws"] < 0.03 || music["Speech.rws"] > 0.1 * music["Music.rws"] || chime["Speech.rws"] > 0.002) {
      print "FAIL: the speech alone"; bad = 1 }
    if (hum["Sounds.dict"] < 0.1 || chime["Sounds.dict"] < 0.02 || speech["Sounds.dict"] > 0.007 ||
        music["Sounds.dict"] > 0.05 * music["Music.rws"]) { print "FAIL: the effects alone"; bad = 1 }
    exit bad
  }' || fail "soundscan does not tell the sample's sounds apart"

wav=$work/play.wav
cat >"$work/alsoft.conf" <<CONF
[general]
drivers = wave
frequency = 22050
[wave]
file = $wav
CONF
export ALSOFT_CONF=$work/alsoft.conf
export ALSOFT_DRIVERS=wave

# Seconds of the recording so far: the wave writer keeps pace with the clock, from the
# bytes per second its header gives (the samples begin 68 bytes in).
byte_rate=
wav_seconds() {
  [ -n "$byte_rate" ] || byte_rate=$(od -An -t u4 -j 28 -N 4 "$wav" | tr -d ' ')
  echo "$(stat -c %s "$wav") $byte_rate" | awk '{ printf "%.2f", ($1 - 68) / $2 }'
}

# One run of the play, recorded and heard; answers 1 with the reason in $why when it does
# not sound as play should, $pace being the game's pace it measured.
hear_play() {
  why=
  pace=1
  seen_lines=0
  key_marks=0
  byte_rate=
  rm -f "$wav"
  # A new player each run: no save file or runtime folder left by the run before.
  rm -rf "$HOME" "$XDG_RUNTIME_DIR"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  start_keys
  out=$work/run.out
  BRELUNE_KEYS=$keys "$program" -Path "$sample/" >"$out" 2>"$work/run.err" &
  pid=$!
  drive_to_play || { why=$stuck; return 1; }
  [ -s "$wav" ] || { why="OpenAL's wave back end wrote no file"; return 1; }
  # To the signpost: a turn to the right for 0.65 s, then straight on for 2.8 s; it speaks a
  # line at once and another one 5 s later. After 11 s there, east: a turn to the left for
  # 2.12 s, then straight on through the doorway and up the step, and from there as run_east
  # goes on. 2 s into the quiet sector the leader turns back west for 4 s, out of it, and
  # stands; 5 s on, the recording ends.
  send_key "Right down"
  send_key "Time 650"
  send_key "Up down"
  send_key "Right up"
  send_key "Time 2800"
  send_key "Up up"
  wait_for "^Subtitle: " 60 || { why="the signpost did not speak"; return 1; }
  # The game's pace against the recording's over the stay: on a loaded machine the game clock,
  # which caps each frame, runs behind the sound, and the signpost's lines come further apart.
  send_key "Mark 10"
  send_key "Time 11000"
  send_key "Mark 11"
  wait_for "^Key script: mark 10$" 30 || { why="the stay by the signpost did not begin"; return 1; }
  stay_from=$(wav_seconds)
  wait_for "^Key script: mark 11$" 120 || { why="the stay by the signpost did not end"; return 1; }
  pace=$(echo "$stay_from $(wav_seconds)" | awk '{ p = ($2 - $1) / 11; printf "%.2f", p < 1 ? 1 : p }')
  echo "the game's pace by the signpost: $pace s of sound a second"
  run_east 2120 5600
  wait_for "^Sector: 2 is current" 180 || { why="the leader did not reach the quiet sector's bridge"; return 1; }
  send_key "Time 2000"
  send_key "Up up"
  send_key "Down down"
  send_key "Time 4000"
  send_key "Down up"
  send_key "Time 5000"
  send_key "Mark 1"
  wait_for "^Key script: mark 1$" 120 || { why="the play did not go on after the visit"; return 1; }
  play_to=$(wav_seconds)
  kill -TERM "$pid"
  for _ in $(seq 1 "$(ticks 30)"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { why="SIGTERM did not end the program"; return 1; }
  wait "$pid"
  status=$?
  pid=
  [ "$status" -eq 0 ] || { why="the program exited with $status"; return 1; }

  "$scan" "$wav" >"$work/scan.txt" 2>"$work/scan.err" || { why="soundscan: $(cat "$work/scan.err")"; return 1; }
  # The level's play: from a second after its music began (the level may start behind the
  # last message box, before the game says it plays) to half a second before the recording
  # was ended.
  awk -v to="$play_to" -v pace="$pace" "$quantile"'
    NR > 1 && !from && $2 > 0.02 { from = $1; printf "play from %.2f s to %.2f s of the recording\n", from, to }
    NR > 1 && from && $1 >= from + 1 && $1 <= to - 0.5 {
      n++; t[n] = $1; music[n] = $2; quick[n] = $3; speech[n] = $4; hum[n] = $5; chime[n] = $6
    }
    END {
      bad = 0
      if (!from) { print "FAIL: no music is heard"; exit 1 }
      if (n < 250) { printf "FAIL: only %.1f s of play recorded\n", n / 50; exit 1 }
      # Speech: the voice formant, its pauses between words shorter than half a second; a
      # line lasts a third of a second or more.
      lines = 0; start = 0; end = 0
      for (i = 1; i <= n; i++) {
        if (speech[i] > 0.01) {
          if (!start || i - end > 25) { if (start && end - start >= 15) { lines++; first[lines] = start; last[lines] = end } start = i }
          end = i
        }
      }
      if (start && end - start >= 15) { lines++; first[lines] = start; last[lines] = end }
      # Music: its level away from speech, and the quick level everywhere.
      m = 0; q = 0
      for (i = 1; i <= n; i++) {
        near = 0
        for (k = 1; k <= lines; k++) if (i >= first[k] - 50 && i <= last[k] + 100) near = 1
        if (!near) away[++m] = music[i]
        sorted[++q] = quick[i]
      }
      level = quantile(away, m, 0.5); quicklevel = quantile(sorted, q, 0.5)
      printf "music %.3f away from speech (%d windows), quick %.3f\n", level, m, quicklevel
      if (level < 0.03) { print "FAIL: the music is not heard"; bad = 1 }
      # Silences: runs of quiet windows, each closed by the music coming back. A window or two
      # of sound inside a silence (the hand-over between two pieces, on a busy machine) does
      # not split it.
      gaps = 0; inside = 0
      for (i = 1; i <= n; i++) {
        quiet = quick[i] < 0.025 * quicklevel
        if (quiet && !inside && gaps && t[i] - gapto[gaps] <= 0.1) inside = 1
        if (quiet && !inside) { gaps++; inside = 1; gapfrom[gaps] = t[i] }
        if (quiet) gapto[gaps] = t[i]
        if (!quiet) inside = 0
      }
      # A blink (a fifth of a second or so) as the level music takes over from the menu music;
      # the other is the visit to the quiet sector (the leader and the followers behind it).
      printf "%d silences of the music\n", gaps
      blinks = 0; stops = 0
      for (k = 1; k <= gaps; k++) {
        printf "silence %d: %.2f s to %.2f s\n", k, gapfrom[k], gapto[k]
        if (gapto[k] - gapfrom[k] < 0.3) blinks++; else stops++
        if (gapto[k] - gapfrom[k] > 6) { printf "FAIL: the music stays away %.1f s, longer than the visit\n", gapto[k] - gapfrom[k]; bad = 1 }
      }
      if (blinks > 1) { print "FAIL: the music drops out for a moment more than once"; bad = 1 }
      if (stops > 1) { print "FAIL: the music stops more often than the leader visits the quiet sector"; bad = 1 }
      if (stops < 1) { print "FAIL: the music goes on in the quiet sector"; bad = 1 }
      if (inside) { print "FAIL: the music does not come back"; bad = 1 }
      # The lines of the signpost while the leader stands by it: two or more, each begun within
      # 8 s of game time of the last.
      printf "%d lines of speech\n", lines
      if (lines < 2) { print "FAIL: fewer than 2 lines of speech were heard"; bad = 1 }
      for (k = 2; k <= lines; k++)
        if (t[first[k]] - t[first[k - 1]] > 8 * pace) {
          printf "FAIL: %.1f s from line %d to the next\n", t[first[k]] - t[first[k - 1]], k - 1; bad = 1 }
      # Under each line, and the moment after it, the music dips to half its level or less
      # for a while (its tenth mark is there). The dip takes half a second of game time to
      # come, and on a slow machine the game clock, which caps each frame, runs behind the sound:
      # a short line may end before the music is down, so the window runs 1.5 s past it.
      for (k = 1; k <= lines; k++) {
        u = 0
        for (i = first[k]; i <= last[k] + 75 && i <= n; i++) under[++u] = music[i]
        low = quantile(under, u, 0.1)
        printf "line %d: %.2f s to %.2f s, the music at %.3f\n", k, t[first[k]], t[last[k]], low
        if (low > 0.5 * level) { printf "FAIL: the music does not dip under line %d\n", k; bad = 1 }
      }
      hummed = 0; chimes = 0
      for (i = 1; i <= n; i++) {
        hummed += hum[i] > 0.02
        if (chime[i] > 0.004 && !(chime[i - 1] > 0.004)) chimes++
      }
      printf "hum in %d of %d windows, %d chimes\n", hummed, n, chimes
      # The listener goes with the leading hero: the lantern is heard while it stands in the
      # arena, not once it has run out of reach of the arena sounds. (The chimes ring from the
      # south-west cut-scene, which this walk does not play.)
      if (hummed < 0.15 * n) { print "FAIL: the lantern does not hum while the leader is in the arena"; bad = 1 }
      exit bad
    }' "$work/scan.txt" || { why="the recording does not hold what play sounds like"; return 1; }
}

# The game's clock a fifth or more behind the recording's, or a gap in a stream: the
# machine did not give the game and its mix the time they needed.
kept_pace() { awk -v p="$pace" -v d="$dry" 'BEGIN { exit !(p < 1.2 && d == 0) }'; }

# A try takes some minutes on a busy machine: none begins after 15 (scaled), which keeps the
# last one inside CTest's limit.
for run in 1 2 3; do
  if ((run > 1)) && awk -v t="$SECONDS" -v l="$(scaled 900)" 'BEGIN { exit !(t > l) }'; then
    echo "SKIPPED: the machine could not keep pace with the sound, and no time is left for another run"
    exit 77
  fi
  hear_play && { echo "e2e sound: ok"; exit 0; }
  [ -n "${pid:-}" ] && { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=; }
  dry=$(sed -n 's/^Sound: a stream ran dry, \([0-9]*\) times in this level$/\1/p' "$work/run.out" | tail -n 1)
  dry=${dry:-0}
  kept_pace && fail "$why"
  echo "the machine could not keep pace: $why; the streams ran dry $dry times in the level, and the game's" \
    "clock gave $pace s of sound a second by the signpost (run $run of 3)"
done
echo "SKIPPED: the machine could not keep pace with the sound in 3 runs"
exit 77
