#!/usr/bin/env bash
# Lists every include that points up the order of the subsystems (a lower subsystem
# including a higher one, in the sources or in their tests), and every include of the
# machine's libraries (SDL, OpenGL, OpenAL, FFmpeg, libpng, POSIX) outside src/platform.
# Exits 1 when it finds any. The build refuses the same includes; this names them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

order=(platform core formats graphics devices gameplay collision heroes cameras scripting effects
       puzzles enemies ui game physics world contests shell)
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

status=0
for dir in src tests; do
  for layer in "${order[@]}"; do
    [ -d "$dir/$layer" ] || continue
    while IFS= read -r line; do
      file=${line%%:*}
      rest=${line#*:}
      lineno=${rest%%:*}
      target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$rest")
      [ -n "${rank[$target]+x}" ] || continue
      if ((rank[$target] > rank[$layer])); then
        echo "$file:$lineno: $layer includes $target, which is above it"
        status=1
      fi
    done < <(grep -rnE '#include "[a-z]+/' "$dir/$layer" --include='*.h' --include='*.cpp' || true)
  done
done

machine='#include <(SDL2?/|GL/|GLES|EGL/|AL/|al\.h|alc\.h|libav|libsw|png\.h|unistd\.h|pthread\.h|dlfcn\.h|fcntl\.h|sys/)'
while IFS= read -r line; do
  echo "$line: only src/platform talks to the machine"
  status=1
done < <(grep -rnE "$machine" src --include='*.h' --include='*.cpp' | grep -v '^src/platform/' || true)

exit $status
