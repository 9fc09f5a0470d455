#!/usr/bin/env bash
# Plays the real program through its start-up and menus as a player would, one path at a
# time, and checks the exact sequence of pages and boxes each path shows (the lines
# "Menu opened: N", "Message box: <text>" and "Main state: 6" of its output, the menu
# with nothing on screen left out): no box shows twice where nothing asks it again, no
# text is a placeholder, and the next start reads what the first one saved.
set -u
program=$1
sample=$2
source "$(dirname "$0")/headless.sh"
trap 'cleanup_work; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  [ -s "${out:-}" ] && { echo "--- output"; tail -n 60 "$out"; }
  [ -s "${out%.out}.err" ] && { echo "--- errors"; tail -n 30 "${out%.out}.err"; }
  exit 1
}

# What the player does on seeing a line: the keys typed, one a little after the other.
# Yes stands left of the selected No; a notice goes on by itself.
declare -A react
reaction() {
  local line=$1
  if [ -n "${react[$line]+set}" ]; then echo "${react[$line]}"; return; fi
  case $line in
    "Message box: Saving..." | "Message box: Loading..." | "Message box: Checking the save file...") echo "" ;;
    "Main state: 6") echo "" ;;
    *) echo "Return" ;;
  esac
}

# Types the keys of a reaction a few frames apart, then a mark the program says once it
# has played them.
type_keys() {
  answer_keys "$1"
  key_marks=$((key_marks + 1))
  send_key "Mark $key_marks"
}
# The keys typed last have reached the game.
keys_played() { [ "$key_marks" -eq 0 ] || grep -q "^Key script: mark $key_marks\$" "$out"; }

# play <name> <home> <goal pattern> <expected sequence, lines joined by ";"> [seconds]:
# runs the program on the home folder, reacts to each page and box until the goal line
# (or, for the goal "exit", until the program ends by itself), then watches for the
# seconds given without touching a key (nothing more may show), and checks the sequence.
play() {
  local name=$1 home=$2 goal=$3 expected=$4 settle=${5:-0} seen=0 shown="" line n quiet keys page="" pending="" waited
  export HOME=$home
  mkdir -p "$HOME"
  start_keys
  key_marks=0
  out=$work/$name.out
  BRELUNE_KEYS=$keys "$program" -Path "$sample/" >"$out" 2>"$work/$name.err" &
  pid=$!
  for _ in $(seq 1 60); do
    line=
    waited=0
    for _ in $(seq 1 "$(ticks 90)"); do
      n=$(tail -n +"$((seen + 1))" "$out" | grep -n -m1 "^Menu opened: \|^Message box: \|^Main state: 6$" | cut -d: -f1)
      if [ -n "$n" ]; then
        seen=$((seen + n))
        line=$(sed -n "${seen}p" "$out")
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      # The boxes are answered and gone: the page under them is there again. Counted only
      # from when the answer reached the game, however slowly frames come.
      keys_played && waited=$((waited + 1))
      if [ -n "$pending" ] && [ "$waited" -ge 20 ]; then
        pending=
        settle "$seen" && type_keys "$(reaction "$page")"
      fi
      sleep 0.1
    done
    if [ -z "$line" ]; then
      kill -0 "$pid" 2>/dev/null && fail "$name: nothing came after \"${shown##*;}\""
      [ "$goal" = exit ] && break
      fail "$name: the program ended before \"$goal\""
    fi
    [ "$line" = "Menu opened: 42" ] && continue
    shown="$shown$line;"
    case $line in
      "Menu opened: "*) page=$line pending= ;;
      "Main state: "*) page= pending= ;;
    esac
    [ "$goal" != exit ] && echo "$line" | grep -q -- "$goal" && break
    keys=$(reaction "$line")
    case $line in "Message box: "*) [ -n "$page" ] && pending=1 ;; *) pending= ;; esac
    # A page that opens under a box at once is answered after the box.
    [ -n "$keys" ] || continue
    settle "$seen" || continue
    type_keys "$keys"
  done
  if [ "$goal" = exit ]; then
    wait "$pid"
    status=$?
    pid=
    [ "$status" -eq 0 ] || fail "$name: the program ended with $status"
  else
    # The goal's own answer, when it has one, is typed before the watch.
    [ -n "${react[$line]+set}" ] && settle "$seen" && type_keys "${react[$line]}"
    sleep "$(scaled "$settle")"
    while IFS= read -r line; do
      [ "$line" = "Menu opened: 42" ] || shown="$shown$line;"
    done < <(tail -n +"$((seen + 1))" "$out" | grep "^Menu opened: \|^Message box: \|^Main state: 6$")
    kill -TERM "$pid"
    wait "$pid"
    pid=
  fi
  exec 3>&-
  [ "$shown" = "$expected" ] || fail "$name: the player was shown
  $shown
where this was expected
  $expected"
  if grep -q "NO TRC DEFINED\|NO_ID\|^Message box: $" "$out"; then fail "$name: a placeholder text was shown"; fi
  echo "e2e paths: $name: ok"
}

saves="Documents/Movra/Brelune at the Certamic Games"

# A first start answered Yes: the save file is made, the language chosen, press start,
# and the main menu.
react=(["Message box: Create a save file?"]="Left,Return")
first="Menu opened: 25;Message box: Create a save file?;Message box: Saving...;Message box: Game saved.;"
first="${first}Menu opened: 23;Menu opened: 41;"
play first_yes "$work/yes" "Menu opened: 41" "$first"
[ -s "$work/yes/$saves/BreluneQS.sav" ] || fail "first_yes: no save file was made"
cp -r "$work/yes" "$work/settings"

# The next start reads the settings (no question, no language page); New game asks to
# save, and the profile is chosen on the load/save page.
start="Message box: Checking the save file...;Menu opened: 23;Menu opened: 41;"
react=(["Message box: Save the game?"]="Left,Return" ["Message box: Save into the existing save file?"]="Left,Return")
play new_game_yes "$work/yes" "Main state: 6" \
  "${start}Message box: Save the game?;Menu opened: 2;Message box: Save into the existing save file?;Message box: Saving...;Message box: Game saved.;Main state: 6;"

# Continue loads the profile saved and plays on from the game page.
react=(["Menu opened: 41"]="Down,Return" ["Message box: Load the game?"]="Left,Return")
play continue "$work/yes" "Main state: 6" \
  "${start}Menu opened: 2;Message box: Load the game?;Message box: Loading...;Message box: Game loaded.;Menu opened: 8;Main state: 6;"

# New game answered No to saving plays at once.
react=(["Message box: Save the game?"]="Right,Return")
play new_game_no "$work/settings" "Main state: 6" "${start}Message box: Save the game?;Main state: 6;"

# A first start answered No: the player goes on without a save file; Quit on the main menu
# asks, and Yes ends the program with exit code 0.
react=(["Message box: Create a save file?"]="Right,Return" ["Message box: Continue without saving?"]="Left,Return"
       ["Menu opened: 41"]="Down,Down,Down,Return" ["Message box: Quit the game?"]="Left,Return")
play first_no_quit "$work/no" exit \
  "Menu opened: 25;Message box: Create a save file?;Message box: Continue without saving?;Menu opened: 23;Menu opened: 41;Message box: Quit the game?;"
[ -e "$work/no/$saves/BreluneQS.sav" ] && fail "first_no_quit: a save file was made"

# A damaged save file at start-up is told, then the settings are saved over it when the
# player agrees; the next start reads it, and Continue there says there is no saved game,
# once, and stays on the main menu.
mkdir -p "$work/damaged/$saves"
head -c 200000 "$work/settings/$saves/BreluneQS.sav" >"$work/damaged/$saves/BreluneQS.sav"
react=(["Message box: Save the settings into the existing save file?"]="Left,Return")
play damaged "$work/damaged" "Menu opened: 41" \
  "Message box: Checking the save file...;Message box: The save file is damaged.;Menu opened: 25;Message box: Save the settings into the existing save file?;Message box: Saving...;Message box: Game saved.;Menu opened: 23;Menu opened: 41;"
react=(["Menu opened: 41"]="Down,Return" ["Message box: No saved game."]="Return")
play continue_nothing "$work/damaged" "Message box: No saved game." "${start}Message box: No saved game.;" 4
echo "e2e paths: ok"
