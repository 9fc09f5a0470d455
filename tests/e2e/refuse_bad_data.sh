#!/usr/bin/env bash
# Runs the real program headless on data folders it must refuse: a -Path it cannot take
# whole, that does not exist or is no folder, and a level file that is missing or
# damaged. Each ends by itself with exit code 1 and names what it refused.
set -u
program=$(realpath "$1")
sample=$(realpath "$2")
source "$(dirname "$0")/headless.sh"
failed=0

# expect_refusal NAME TEXT -- ARGS...: the program, run from the sample data folder (whose
# game it would otherwise start), exits with 1 by itself and says TEXT on standard error.
expect_refusal() {
  local name=$1 text=$2
  shift 3
  (cd "$sample" && timeout 60 "$program" "$@") >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  if [ "$status" -ne 1 ]; then
    echo "FAIL: $name: exit code $status, not 1"; failed=1
  elif ! grep -qF -- "$text" "$work/$name.err"; then
    echo "FAIL: $name: standard error does not say \"$text\":"; cat "$work/$name.err"; failed=1
  fi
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

[ "$failed" -eq 0 ] || exit 1
echo "e2e bad data: ok"
