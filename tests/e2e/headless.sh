# Sourced by the end-to-end scripts: a scratch folder (removed at exit) that stands in
# for the user's home and runtime folders, the headless drivers of the platform, and the
# scale of every wait and time limit.

# BRELUNE_TIME_SCALE (default 1, a fraction such as 2.5 allowed) multiplies every wait and
# time limit of the scripts, for a slow or busy machine or a slower build.
time_scale=${BRELUNE_TIME_SCALE:-1}
if ! [[ $time_scale =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] || ! awk -v k="$time_scale" 'BEGIN { exit !(k > 0) }'; then
  echo "BRELUNE_TIME_SCALE must be a number above 0, not \"$time_scale\"" >&2
  exit 2
fi
# The scripts wait in three ways. For the game to reach a state (a line of its output, a
# file, its exit): polled, under a generous scaled limit whose end means it hung. For a run
# that computes as fast as it can (the tools' frames): a limit from the work asked
# (probe.sh). For a real-time measure (the sound): the run tells whether the machine kept
# pace, and one that did not is tried again (sound_program.sh). Plain sleeps pace the keys,
# let a run go on for a while or space the polls; no result hangs on their length.
# scaled <seconds>: the seconds times the scale, for sleep and timeout.
scaled() { awk -v s="$1" -v k="$time_scale" 'BEGIN { v = sprintf("%.3f", s * k); sub(/\.?0+$/, "", v); print v }'; }
# ticks <seconds>: how many polls 0.1 s apart last the scaled seconds (at least one).
ticks() { awk -v s="$1" -v k="$time_scale" 'BEGIN { v = s * k * 10; n = int(v); if (n < v) n++; print (n < 1 ? 1 : n) }'; }

work=$(mktemp -d)
cleanup_work() { rm -rf "$work"; }
trap cleanup_work EXIT
export XDG_RUNTIME_DIR=$work/run
export HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
# The offscreen screen: the movie's own size, a fraction of the pixels drawn in software,
# refreshed 30 times a second, so that a run draws no more frames than a player sees.
export BRELUNE_SCREEN=${BRELUNE_SCREEN:-640x480@30}
# Two drawing threads in the software rasteriser, not one per core: runs go side by side.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

# Driving the program through its menus. start_keys makes a FIFO of key lines for the
# program (BRELUNE_KEYS=$keys) and holds it open here, so that the program never sees it
# end; send_key types one key ("Return", "Escape", "Left", ...).
start_keys() {
  keys=$work/keys.fifo
  rm -f "$keys"
  mkfifo "$keys"
  exec 3<>"$keys"
}
send_key() { echo "$1" >&3; }

# wait_for <pattern> [seconds]: waits for a line of $out (the program's standard output)
# matching the grep pattern, after the lines seen so far; the line is left in $matched.
# Fails when the time (scaled) runs out or the program ($pid) ends first.
seen_lines=0
wait_for() {
  local pattern=$1 limit=${2:-60} n
  matched=
  for _ in $(seq 1 "$(ticks "$limit")"); do
    n=$(tail -n +"$((seen_lines + 1))" "$out" 2>/dev/null | grep -n -m1 -- "$pattern" | cut -d: -f1)
    if [ -n "$n" ]; then
      seen_lines=$((seen_lines + n))
      matched=$(sed -n "${seen_lines}p" "$out")
      return 0
    fi
    if [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then
      n=$(tail -n +"$((seen_lines + 1))" "$out" 2>/dev/null | grep -n -m1 -- "$pattern" | cut -d: -f1)
      [ -n "$n" ] && { seen_lines=$((seen_lines + n)); matched=$(sed -n "${seen_lines}p" "$out"); return 0; }
      return 1
    fi
    sleep 0.1
  done
  return 1
}

# A page takes no keys for its first half second of game time: a key is typed 0.6 s of
# game time after the program reads it (each frame counted as the game's clock counts it).
press_on_page() { send_key "Time 600"; send_key "$1"; sleep "$(scaled 0.6)"; }

# settle <line number>: lets 10 frames and 0.6 s of the program's game time ($out) pass,
# counted by the program itself (a "Mark" line it says back), and answers 1 when a page or box came after that
# line meanwhile: then it is that one, not the line's, that takes the next key. A box can
# open over a page some frames after it, and frames come slowly on a busy machine, so no
# wait in seconds tells.
key_marks=0
settle() {
  local after=$1
  key_marks=$((key_marks + 1))
  send_key "Frames 10"
  send_key "Time 600"
  send_key "Mark $key_marks"
  for _ in $(seq 1 3000); do
    grep -q "^Key script: mark $key_marks\$" "$out" && break
    [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.1
  done
  ! tail -n +"$((after + 1))" "$out" | grep -q "^Menu opened: [^4]\|^Message box: "
}

# answer <keys, joined by ","> : types the keys 4 frames and 0.1 s of game time apart.
answer_keys() {
  local key first=1
  for key in ${1//,/ }; do
    [ -n "$first" ] || { send_key "Frames 4"; send_key "Time 100"; }
    first=
    send_key "$key"
  done
}

# drive_menus <goal pattern>: from where the program ($pid, writing $out, reading $keys)
# stands, answers each page and question in turn until a line matches the goal: the
# language page and the press-start page with their selected button, the main menu with
# New game, the load/save page with its selected slot (the first), "Create a save file?"
# and "Save into the existing save file?" with Yes (left of the selected No: a No there
# asks "Continue without saving?" and then goes back to the same page, which says
# nothing new) and any other question with its selected button.
# The notices that close by themselves take no key. Answers 1 when it got stuck, with the
# reason in $stuck.
drive_menus() {
  local goal=$1
  stuck=
  for _ in $(seq 1 30); do
    wait_for "$goal\|Message box:\|Menu opened: 2[35]\?$\|Menu opened: 41" 180 ||
      { stuck="nothing came after \"${matched:-the start}\" on the way to \"$goal\""; return 1; }
    if echo "$matched" | grep -q -- "$goal"; then return 0; fi
    case $matched in
      "Message box: Checking the save file..." | "Message box: Saving..." | "Message box: Loading...") ;;
      "Message box: Create a save file?" | "Message box: Save into the existing save file?")
        settle "$seen_lines" && answer_keys Left,Return ;;
      *) settle "$seen_lines" && answer_keys Return ;;
    esac
  done
  stuck="too many pages and questions on the way to \"$goal\""
  return 1
}

# From the start of the program to play in level 1 (the main menu's New game).
drive_to_play() { drive_menus "Main state: 6"; }

# run_east: from its start in the middle of the arena, the player runs the leader east out
# of the arena and along the way to the streamed sectors, in the game's own time: a turn to
# the left for 1.2 s, then straight on through the east corridor, the doorway and up the
# step; 6 s after the start up and to the right (the way's camera looks east) to the
# causeway's north side, clear of the wall and the ledge, a step back from it to the left,
# and east from there on, with Up held. The leader passes the middle of the first bridge
# (x = 150) some 25 s after the start.
# run_east [turn ms] [straight ms]: the same from elsewhere, with a turn and a first
# straight of other lengths.
run_east() {
  send_key "Left down"
  send_key "Time ${1:-1200}"
  send_key "Up down"
  send_key "Left up"
  send_key "Time ${2:-4800}"
  send_key "Right down"
  send_key "Time 3000"
  send_key "Right up"
  send_key "Left down"
  send_key "Time 300"
  send_key "Left up"
}

# stop_program: ends the run ($pid) with SIGTERM, as closing the window does, waits for it
# (30 s at most, scaled) and answers its exit code, or 124 when it did not end; clears $pid.
stop_program() {
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 "$(ticks 30)"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 124
  wait "$pid"
  local status=$?
  pid=
  return $status
}
