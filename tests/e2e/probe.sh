# Sourced by the end-to-end checks of the probing tools (collide-probe, navplan), after
# headless.sh: the failure count, reading their key=value lines, running them on good and
# on bad input.
failed=0
fail() {
  echo "FAIL: $1"
  failed=1
}
field() {  # the value of key=value on the line starting with $1
  sed -n "s/^$1: .*\b$2=\([^ ]*\).*/\1/p" "$3"
}

# The time limit of a run that computes as fast as it can, from the work it is asked: two
# minutes to load and answer, and a twentieth of a second for each frame it plays (its
# --frames, or $frames_asked for a tool that counts its own), scaled. A frame takes a few
# milliseconds even beside other runs on a busy machine: a run past its limit hung.
work_limit() {
  local frames=${frames_asked:-0} last=
  for arg in "$@"; do
    [ "$last" = --frames ] && [[ $arg =~ ^[0-9]+$ ]] && frames=$arg
    last=$arg
  done
  scaled "$((120 + frames / 20))"
}

# program, name, what, arguments: true when the program answers (exit code 0), its lines
# in $work/name.out and echoed; otherwise fail is called.
answers_from() {
  local program=$1 name=$2 what=$3
  shift 3
  local limit
  limit=$(work_limit "$@")
  timeout "$limit" "$program" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  [ "$status" -eq 124 ] && echo "$what: not done within $limit s, the limit for the work asked"
  cat "$work/$name.out"
  [ "$status" -eq 0 ] && return 0
  fail "$what: exit code $status: $(cat "$work/$name.err")"
  return 1
}

# A copy of the sample folder $1 in $work/damaged whose level file is cut short.
damaged_copy() {
  mkdir -p "$work/damaged"
  cp -r "$1"/. "$work/damaged/"
  local level
  level=$(find "$work/damaged" -name 'LVL01.KWN' | head -n 1)
  head -c 2000 "$level" >"$work/cut" && mv "$work/cut" "$level"
}

# program, name, code, what, arguments...: the program must end with the exit code, a
# message starting with its name on the standard error and nothing on the standard
# output; otherwise fail is called.
refuses() {
  local program=$1 name=$2 code=$3 what=$4
  shift 4
  timeout "$(scaled 60)" "$program" "$@" >"$work/refused.out" 2>"$work/refused.err"
  local status=$?
  if [ "$status" -ne "$code" ] || ! grep -q "^$name: ." "$work/refused.err" || [ -s "$work/refused.out" ]; then
    fail "$what: exit code $status (not $code), error '$(cat "$work/refused.err")'"
  fi
}
