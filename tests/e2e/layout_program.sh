#!/usr/bin/env bash
# The menus' layout on screens of two shapes, 16:9 (1280 x 720) and 4:3 (1024 x 768), each
# an X server of that size: pictures of the first question's message box, the main menu and
# the options page, asked for by the key script's "Capture" lines once each page is up.
# Every text of a page (white, and the selected one gold) must lie inside its panel, and
# the panel must be where the movie puts it: its height fills the screen's, centred.
set -u
program=$1
sample=$2
check=$3
source "$(dirname "$0")/headless.sh"
trap 'cleanup_work; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null; [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  [ -n "${LAYOUT_KEEP:-}" ] && cp "$work"/shot*.png "$LAYOUT_KEEP/" 2>/dev/null
  for f in run.out run.err xvfb.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -n 40 "$work/$f"; }
  done
  exit 1
}

# region <width> <height> <x0> <y0> <x1> <y1>: a rectangle of the 640 x 480 movie (y upward
# from -480 at the bottom) as fractions of the screen from its top left.
region() {
  awk -v w="$1" -v h="$2" -v x0="$3" -v y0="$4" -v x1="$5" -v y1="$6" 'BEGIN {
    s = h / 480; m = (w / s - 640) / 2
    printf "%.4f,%.4f,%.4f,%.4f", (x0 + m) * s / w, -y1 / 480, (x1 + m) * s / w, -y0 / 480 }'
}
# shot <n>: waits for the n-th picture the program was asked for.
shot() {
  local file=$work/shot$1.png
  for _ in $(seq 1 "$(ticks 30)"); do
    [ -s "$file" ] && { sleep "$(scaled 0.5)"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# inside <picture> <panel region>: the picture shows that panel with every text inside it.
inside() {
  "$check" "$1" --min-colours 200 --blue-region "$2" --colour-inside "FFFFFF,$2" --colour-inside "FFD23C,$2"
}

# start_server <size>: an X server of that size on a free display, or on LAYOUT_DISPLAY's
# number when given; DISPLAY names it once its socket is there.
start_server() {
  rm -f "$work/display"
  if [ -n "${LAYOUT_DISPLAY:-}" ]; then
    Xvfb ":$LAYOUT_DISPLAY" -screen 0 "${1}x24" -nolisten tcp -noreset >"$work/xvfb.err" 2>&1 &
    xpid=$!
    for _ in $(seq 1 "$(ticks 10)"); do [ -S "/tmp/.X11-unix/X$LAYOUT_DISPLAY" ] && break; sleep 0.1; done
    [ -S "/tmp/.X11-unix/X$LAYOUT_DISPLAY" ] && echo "$LAYOUT_DISPLAY" >"$work/display"
  else
    exec 5>"$work/display"
    Xvfb -displayfd 5 -screen 0 "${1}x24" -nolisten tcp -noreset >"$work/xvfb.err" 2>&1 &
    xpid=$!
    exec 5>&-
  fi
  for _ in $(seq 1 "$(ticks 10)"); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "no X server of $1"
  local number
  number=$(head -n1 "$work/display")
  for _ in $(seq 1 "$(ticks 10)"); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
  export DISPLAY=:$number
  rm -f "$work/display"
}
stop_server() {
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
  xpid=
}

export SDL_VIDEODRIVER=x11
for size in 1280x720 1024x768; do
  w=${size%x*}
  h=${size#*x}
  # A first start at each size: the run before saved its answers in the home folder.
  rm -rf "$HOME"
  mkdir -p "$HOME"
  # The first question: its box waits for an answer. The server keeps running between
  # clients (-noreset): the program opens and closes displays as it starts, and a server
  # that resets when its last client leaves refuses the next one while it does. Should the
  # display or its OpenGL context still fail, the program says so and ends, and is started
  # again on a new server.
  rm -f "$work"/shot*.png
  matched=
  for attempt in 1 2 3; do
    start_server "$size"
    start_keys
    seen_lines=0
    out=$work/run.out
    BRELUNE_KEYS=$keys BRELUNE_SHOTS="$work/shot" "$program" -Path "$sample/" >"$out" 2>"$work/run.err" &
    pid=$!
    wait_for "Message box: Create a save file?" 180 && break
    grep -q "no OpenGL context" "$work/run.err" || break
    echo "$size: $(grep "no OpenGL context" "$work/run.err"); started again (try $attempt)"
    wait "$pid" 2>/dev/null
    pid=
    exec 3>&-
    stop_server
    sleep "$(scaled 1)"
  done
  [ -n "$matched" ] || fail "$size: the first question did not come"
  press_on_page Capture
  shot 1 || fail "$size: no picture of the message box"
  # Then from the start, as the menus test goes: the language page, the question, the notices.
  seen_lines=0
  drive_menus "Menu opened: 41" || fail "$size: $stuck"
  press_on_page Capture
  shot 2 || fail "$size: no picture of the main menu"
  # Options is the third button.
  press_on_page Down
  press_on_page Down
  press_on_page Return
  wait_for "Menu opened: 36" 60 || fail "$size: Options did not open its page"
  press_on_page Capture
  shot 3 || fail "$size: no picture of the options page"
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
  exec 3>&-
  stop_server

  # The panels: the message box's, and the pages' (the same for the menu and the options).
  inside "$work/shot1.png" "$(region "$w" "$h" 40 -370 600 -110)" || fail "$size: the message box's texts leave it"
  inside "$work/shot2.png" "$(region "$w" "$h" 50 -370 590 -80)" || fail "$size: the main menu's texts leave it"
  inside "$work/shot3.png" "$(region "$w" "$h" 50 -370 590 -80)" || fail "$size: the options' texts leave it"
  # LAYOUT_KEEP=<folder> keeps the pictures to look at.
  if [ -n "${LAYOUT_KEEP:-}" ]; then
    for n in 1 2 3; do cp "$work/shot$n.png" "$LAYOUT_KEEP/shot$n-$size.png"; done
  fi
done
echo "e2e layout: ok"
