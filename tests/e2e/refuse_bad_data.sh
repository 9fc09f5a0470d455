#!/usr/bin/env bash
# Runs the real program headless on data folders it must refuse: a -Path it cannot take
# whole, that does not exist or is no folder, and a level file that is missing or
# damaged, with nobody at the keys and with a player answering every page and question.
# Each ends by itself with exit code 1, names what it refused, and (in the sanitizer
# build) uses no memory that the refused level freed. Then files the game plays on
# without: a damaged start-up video, level localisation file, music stream and speech bank.
# Each is said on one line of standard error that names it and says why, once, however
# often the game tries it again, and the game runs on to its menus or plays on.
set -u
program=$(realpath "$1")
sample=$(realpath "$2")
source "$(dirname "$0")/headless.sh"
trap 'cleanup_work; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null' EXIT
failed=0

# check_refusal NAME STATUS TEXT: the run ended with exit code 1, said TEXT on standard
# error and no sanitizer report.
check_refusal() {
  local name=$1 status=$2 text=$3
  if [ "$status" -ne 1 ]; then
    echo "FAIL: $name: exit code $status, not 1"; tail -n 40 "$work/$name.err"; failed=1
  elif grep -q "Sanitizer\|runtime error:" "$work/$name.err"; then
    echo "FAIL: $name: a sanitizer report:"; grep -A 30 -m1 "Sanitizer\|runtime error:" "$work/$name.err"; failed=1
  elif ! grep -qF -- "$text" "$work/$name.err"; then
    echo "FAIL: $name: standard error does not say \"$text\":"; tail -n 40 "$work/$name.err"; failed=1
  fi
}

# expect_refusal NAME TEXT -- ARGS...: the program, run from the sample data folder (whose
# game it would otherwise start), exits with 1 by itself and says TEXT on standard error.
expect_refusal() {
  local name=$1 text=$2
  shift 3
  (cd "$sample" && timeout "$(scaled 60)" "$program" "$@") >"$work/$name.out" 2>"$work/$name.err"
  check_refusal "$name" $? "$text"
}

# expect_refusal_answering NAME TEXT FOLDER: the same on the data folder FOLDER with a
# player at the keys, who answers each page and question that shows.
expect_refusal_answering() {
  local name=$1 text=$2 folder=$3
  start_keys
  seen_lines=0
  out=$work/$name.out
  BRELUNE_KEYS=$keys timeout "$(scaled 240)" "$program" -Path "$folder/" >"$out" 2>"$work/$name.err" &
  pid=$!
  # Answers until the program ends: play is never reached.
  if drive_menus "Main state: 6"; then
    echo "FAIL: $name: play began on a refused level"; failed=1
  fi
  wait "$pid"
  local status=$?
  pid=
  exec 3>&-
  check_refusal "$name" "$status" "$text"
}

# flip_bits FILE SEED: flips 30 bits of FILE, each with bit 4 set too, where Python's
# random numbers of SEED say.
flip_bits() {
  python3 - "$1" "$2" <<'PY'
import random, sys
path, seed = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
r = random.Random(seed)
for _ in range(30):
    i = r.randrange(len(data))
    data[i] ^= (1 << r.randrange(8)) | 0x10
open(path, "wb").write(data)
PY
}

long=$work/$(printf 'd%.0s' $(seq 1 280))
touch "$work/a-file"
expect_refusal long-path "is too long (" -- -Path "$long/"
expect_refusal long-path-named "$long/" -- -Path "$long/"
expect_refusal missing-folder "does not exist: $work/missing/" -- -Path "$work/missing/"
expect_refusal not-a-folder "is not a folder: $work/a-file" -- -Path "$work/a-file"
expect_refusal quote-inside "$work/a\"b/" -- -Path "$work/a\"b/"

# A level file that is missing, and one cut short: the player is told which, and the
# game ends instead of running on an empty level.
cp -r "$sample" "$work/no-level"
rm "$work/no-level/LVL000/LVL00.KWN"
expect_refusal missing-level "Level 0 cannot be played: the level file $work/no-level/LVL000/LVL00.KWN is missing" \
  -- -Path "$work/no-level/"
cp -r "$sample" "$work/cut-level"
truncate -s 40 "$work/cut-level/LVL000/LVL00.KWN"
expect_refusal damaged-level "Level 0 cannot be played: $work/cut-level/LVL000/LVL00.KWN: offset" \
  -- -Path "$work/cut-level/"

# The front-end level, the one the game starts on, damaged in many places: refused at once,
# whether or not a player is at the keys; its services, pages and lists go with it.
cp -r "$sample" "$work/flipped-front-end"
flip_bits "$work/flipped-front-end/LVL000/LVL00.KWN" 4
flipped="Level 0 cannot be played: $work/flipped-front-end/LVL000/LVL00.KWN: offset"
expect_refusal flipped-front-end "$flipped" -- -Path "$work/flipped-front-end/"
expect_refusal_answering flipped-front-end-answered "$flipped" "$work/flipped-front-end"
# Cut short at its very end, after the record that names the level: the start-up pages
# and questions of a level that was refused do not begin.
cp -r "$sample" "$work/end-cut"
truncate -s -8 "$work/end-cut/LVL000/LVL00.KWN"
expect_refusal_answering end-cut-answered "Level 0 cannot be played: $work/end-cut/LVL000/LVL00.KWN: offset" \
  "$work/end-cut"
# The first level damaged: the player answers the start-up questions, chooses New game,
# and the level that follows the front end is refused.
cp -r "$sample" "$work/flipped-level-1"
flip_bits "$work/flipped-level-1/LVL001/LVL01.KWN" 4
expect_refusal_answering flipped-level-1-answered \
  "Level 1 cannot be played: $work/flipped-level-1/LVL001/LVL01.KWN: offset" "$work/flipped-level-1"

# said_once NAME FILE PATTERN: of the lines on NAME's standard error, exactly one names
# FILE, and it matches PATTERN (grep -E).
said_once() {
  local name=$1 file=$2 pattern=$3 said
  said=$(grep -F -- "$file" "$work/$name.err")
  if [ "$(printf '%s' "$said" | grep -c .)" -ne 1 ]; then
    echo "FAIL: $name: $file was not said on exactly one line:"; printf '%s\n' "$said" | head -n 5; failed=1
  elif ! printf '%s\n' "$said" | grep -qE -- "$pattern"; then
    echo "FAIL: $name: \"$said\" is not /$pattern/"; failed=1
  fi
}

# check_played_on NAME STATUS: the run ended by SIGTERM as the game does, exit code 0,
# with no sanitizer report.
check_played_on() {
  local name=$1 status=$2
  if [ "$status" -ne 0 ]; then
    echo "FAIL: $name: exit code $status after SIGTERM, not 0"; tail -n 20 "$work/$name.err"; failed=1
  elif grep -q "Sanitizer\|runtime error:" "$work/$name.err"; then
    echo "FAIL: $name: a sanitizer report:"; grep -A 30 -m1 "Sanitizer\|runtime error:" "$work/$name.err"; failed=1
  fi
}

# run_to NAME FOLDER GOAL SECONDS [KEY...]: the program on FOLDER, for a new player (a home
# of its own, with no saved game), with the player answering each page and question until a
# line matches GOAL, then typing the keys, then SECONDS more; then SIGTERM.
run_to() {
  local name=$1 folder=$2 goal=$3 seconds=$4 key
  shift 4
  start_keys
  seen_lines=0
  out=$work/$name.out
  mkdir -p "$work/$name.home"
  HOME=$work/$name.home BRELUNE_KEYS=$keys "$program" -Path "$folder/" >"$out" 2>"$work/$name.err" &
  pid=$!
  drive_menus "$goal" || { echo "FAIL: $name: $stuck"; failed=1; }
  for key in "$@"; do send_key "$key"; done
  # With $until_said set, the run ends as soon as its standard error has a line naming it
  # (frames come slowly on a busy machine); SECONDS are then the most it waits.
  if [ -n "${until_said:-}" ]; then
    local tick
    for tick in $(seq 1 "$(ticks "$seconds")"); do
      grep -qF -- "$until_said" "$work/$name.err" && break
      sleep 0.1
    done
  else
    sleep "$(scaled "$seconds")"
  fi
  stop_program
  local status=$?
  exec 3>&-
  check_played_on "$name" "$status"
}

# The start-up video is no video: the front end comes all the same.
cp -r "$sample" "$work/bad-video"
printf 'not a video at all, only words' >"$work/bad-video/STARTUP.MKV"
run_to bad-video "$work/bad-video" "Menu opened: 42" 0
said_once bad-video "$work/bad-video/STARTUP.MKV" \
  "^K_Err: the video file $work/bad-video/STARTUP.MKV cannot be played: cannot open the file: .+$"

# The front end's localisation files (whichever language the system chooses) cut inside
# their first font: the pages come without it.
cp -r "$sample" "$work/bad-loc"
truncate -s 100 "$work/bad-loc/LVL000/00LLOC00.KWN" "$work/bad-loc/LVL000/01LLOC00.KWN"
run_to bad-loc "$work/bad-loc" "Menu opened: 42" 0
said_once bad-loc "LLOC00.KWN" "^K_Err: $work/bad-loc/LVL000/0[01]LLOC00.KWN: 2D manager record at offset [0-9]+: \
font 0 and those after it are left out: no whole font chunk follows \(error 0x10008\)$"

# The music stream and level 1's speech banks cut short: level 1 plays in silence. Their
# players keep asking for the files every frame: the music from the start of play, the
# signpost's speech (in the language the system chose) once the player has run the leader
# to it, a turn to the right and 2.8 s straight on.
cp -r "$sample" "$work/bad-streams"
truncate -s 100 "$work/bad-streams/Music.rws" "$work/bad-streams"/LVL001/SPEECH/*_WIN0.rws
until_said="$work/bad-streams/LVL001/SPEECH/" \
  run_to bad-streams "$work/bad-streams" "Main state: 6" 40 "Right down" "Time 650" "Up down" "Right up" "Time 2800" "Up up"
said_once bad-streams "$work/bad-streams/Music.rws" \
  "^K_Err: the stream file $work/bad-streams/Music.rws cannot be played: header image of [0-9]+ bytes does not fit \
its chunk or the file$"
said_once bad-streams "$work/bad-streams/LVL001/SPEECH/" \
  "^K_Err: the stream file $work/bad-streams/LVL001/SPEECH/[01]_WIN0.rws cannot be played: header image of [0-9]+ \
bytes does not fit its chunk or the file$"

[ "$failed" -eq 0 ] || exit 1
echo "e2e bad data: ok"
