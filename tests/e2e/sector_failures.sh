#!/usr/bin/env bash
# Plays level 1 of the sample data with sector file 1 (the arena's sector, which the level
# starts in) missing and sector file 2 unreadable (a folder in its place). Sector file 1,
# put back with the record of its ground damaged after its first failure, says its new
# failure once; put back whole, it streams in, and the player runs the leader east over its
# floor to the middle of the bridge into sector 2, where the leader stops. Each failure is
# said on standard error once, naming the file, however often the sector is asked for
# again. A reader's refusal comes with its module's code and its text. The game plays on,
# and the sanitizer build reports nothing.
set -u
program=$1
sample=$2
source "$(dirname "$0")/headless.sh"
trap 'cleanup_work; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  for f in run.out run.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -n 40 "$work/$f"; }
  done
  exit 1
}

data=$work/data
cp -r "$sample" "$data"
sectors=$data/LVL001
rm "$sectors/STR01_01.KWN"
rm "$sectors/STR01_02.KWN"
mkdir "$sectors/STR01_02.KWN"
# A copy of sector file 1 whose ground claims 65535 free edges: its collision reader
# refuses that.
python3 - "$sample/LVL001/STR01_01.KWN" "$work/STR01_01.damaged" <<'PY' || fail "sector file 1 could not be damaged"
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
# Header: for each of the 15 categories a count and that many 16-bit object counts.
at, counts = 0, {}
for category in range(15):
    (n,) = struct.unpack_from("<H", data, at)
    counts[category] = struct.unpack_from("<%dH" % n, data, at + 2)
    at += 2 + 2 * n
# Body, in the category order: a block count and a word, then for each class with objects
# a skipped word, the first instance and the records, each after the offset of its end.
ground = None
for category in (9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14):
    (blocks,) = struct.unpack_from("<H", data, at)
    at += 6
    classes = [(index, count) for index, count in enumerate(counts[category]) if count][:blocks]
    for index, count in classes:
        at += 6
        for _ in range(count):
            (end,) = struct.unpack_from("<i", data, at)
            if (category, index) == (12, 18):
                ground = end
            at = end
# The ground record ends with the free edges (a count, 4 bytes each), the height walls (a
# count, 12 bytes each) and two floats.
for walls in range(64):
    count_at = ground - 8 - 12 * walls - 2
    if struct.unpack_from("<H", data, count_at)[0] != walls:
        continue
    for edges in range(256):
        edges_at = count_at - 4 * edges - 2
        if struct.unpack_from("<H", data, edges_at)[0] == edges:
            struct.pack_into("<H", data, edges_at, 0xFFFF)
            open(sys.argv[2], "wb").write(data)
            sys.exit(0)
sys.exit(1)
PY

start_keys
out=$work/run.out
err=$work/run.err
BRELUNE_KEYS=$keys "$program" -Path "$data/" >"$out" 2>"$err" &
pid=$!
drive_to_play || fail "$stuck"

# wait_for_error TEXT SECONDS: waits for TEXT on standard error.
wait_for_error() {
  for _ in $(seq 1 "$(ticks "$2")"); do
    grep -qF -- "$1" "$err" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# put_back FROM: moves a copy of FROM in as sector file 1 whole, so that the game never
# reads it half written (an empty file would be a failure of its own).
put_back() {
  cp "$1" "$work/STR01_01.part"
  mv "$work/STR01_01.part" "$sectors/STR01_01.KWN"
}
wait_for_error "STR01_01.KWN is missing" 60 || fail "the missing sector file 1 was not said"
put_back "$work/STR01_01.damaged"
wait_for_error "65535 free edges" 60 || fail "the damaged sector file 1 was not said"
# Whole again, it streams in on the next try, long before the leader reaches its floor.
put_back "$sample/LVL001/STR01_01.KWN"
run_east
wait_for_error "STR01_02.KWN cannot be read" 120 || fail "the unreadable sector file 2 was not said"
send_key "Up up"
# Standing on the bridge while the level asks for sector 2 again and again, the game plays
# on: it counts out 8 s of game time and says so.
send_key "Time 8000"
send_key "Mark 1"
wait_for "^Key script: mark 1$" 120 || fail "the game did not play on after the failures"
stop_program
status=$?
[ "$status" -eq 0 ] || fail "the run did not end cleanly on SIGTERM: exit code $status"
grep -q "Sanitizer\|runtime error:" "$err" && fail "a sanitizer report: $(grep -A 30 -m1 "Sanitizer\|runtime error:" "$err")"

# said_once FILE LINE...: the lines that name FILE on standard error are exactly LINE...
# (each a pattern for grep -E), in that order.
said_once() {
  local file=$1
  shift
  local said
  said=$(grep -F -- "$file" "$err")
  [ "$(printf '%s\n' "$said" | grep -c .)" -eq $# ] || fail "$file was not said $# time(s): $said"
  local n=1
  for line in "$@"; do
    printf '%s\n' "$said" | sed -n "${n}p" | grep -qE -- "$line" || fail "said of $file: \"$(printf '%s\n' "$said" | sed -n "${n}p")\", not /$line/"
    n=$((n + 1))
  done
}
said_once "$sectors/STR01_01.KWN" \
  "^K_Err: the sector file $sectors/STR01_01.KWN is missing \(error 0x20000\)$" \
  "^K_Err: $sectors/STR01_01.KWN: offset [0-9]+: the record of an object of class 18 of category 12 is refused: ground record at offset [0-9]+: 65535 free edges do not fit in a geometry block of [0-9]+ bytes \(error 0x20002\)$"
said_once "$sectors/STR01_02.KWN" \
  "^K_Err: the sector file $sectors/STR01_02.KWN cannot be read \(error 0x20000\)$"
# The collision reader's refusal is said with the file's failure, not on its own.
[ "$(grep -c "ground record" "$err")" -eq 1 ] || fail "the ground's refusal was said on its own: $(grep "ground record" "$err")"
echo "e2e sector failures: ok"
