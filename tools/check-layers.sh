#!/usr/bin/env bash
# Lists every include that points up the order of the subsystems (a lower subsystem
# including a higher one, in the sources, their tests, the writers or the sample game),
# every include of a writer or of sample content by the engine, of anything but writers and
# the engine by a writer, and of test support by a writer or the sample; every include of
# the machine's libraries (SDL, OpenGL, OpenAL, FFmpeg, libpng, POSIX) outside src/platform,
# and every header of a src/<layer>/interfaces/ folder that no other file of src/<layer>/
# includes (its own .cpp does not count): an interface lives with its lowest caller;
# and every thread of the engine made other than by the real threads' back end: the others
# start through platform::Threads::StartThread, which counts them for the tests' engine guard.
# A file's layer: its folder's under src/, tests/ and writers/; sample/runtime/ (the sample's
# demonstrations and stand-ins) is the sample layer; sample/content/<folder>/ is the layer it
# is named after, or the sample layer for the rest of the content.
# Exits 1 when it finds any. The build refuses the upward includes; this names them all.
# One pass of grep and awk over the tree: it takes well under a second.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
shopt -s nullglob
interfaces=(src/*/interfaces/*.h)

threads_status=0
{ grep -rnsE 'std::thread([^:]|$)|std::jthread|std::async|pthread_create|SDL_CreateThread|thrd_create' src \
    sample/runtime --include='*.h' --include='*.cpp' || true; } |
  grep -vE '^src/platform/real/RealThreads\.(h|cpp):' |
  sed 's/$/: start threads through platform::Threads::StartThread/' | grep . && threads_status=1

order="platform core formats graphics devices gameplay collision heroes cameras scripting effects
       puzzles enemies ui game physics world contests sample shell"

# The interface headers, then file:line:text of every quoted include with a folder and of
# every machine include.
{
  for header in "${interfaces[@]}"; do echo "interface:$header"; done
  grep -rnsE '#include "[a-z]+/|#include <' src tests writers sample --include='*.h' --include='*.cpp' || true
} |
  awk -v order="$order" '
    BEGIN {
      n = split(order, names, /[ \n]+/)
      for (i = 1; i <= n; ++i) if (names[i] != "") rank[names[i]] = i
      machine = "#include <(SDL2?/|GL/|GLES|EGL/|AL/|al\\.h|alc\\.h|libav|libsw|png\\.h|unistd\\.h|pthread\\.h|dlfcn\\.h|fcntl\\.h|sys/)"
      status = 0
      headers = 0
    }
    # The layer of a file (src/<layer>/, tests/<layer>/, writers/<layer>/) or of what an
    # include names (<layer>/, writers/<layer>/); sample/ is the sample layer but for the
    # content named after a layer.
    function layer_of(path,   p) {
      split(path, p, "/")
      if (p[1] == "sample") return p[2] == "content" && (p[3] in rank) ? p[3] : "sample"
      if (p[1] == "src" || p[1] == "tests" || p[1] == "writers") return p[2]
      return p[1]
    }
    /^interface:/ {
      listed[++headers] = substr($0, 11)
      next
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      lineno = rest; sub(/:.*/, "", lineno)
      text = substr(rest, length(lineno) + 2)
      split(file, parts, "/")
      layer = parts[2]
      # A use of an interface header of the layer that includes it, by a file other than the
      # header and its .cpp.
      if (parts[1] == "src" && match(text, /^[ \t]*#[ \t]*include "[a-z]+\/interfaces\/[^"\/]+\.h"/)) {
        target = substr(text, index(text, "\"") + 1); sub(/".*/, "", target)
        stem = file; sub(/\.[a-z]+$/, "", stem)
        if (substr(target, 1, length(layer) + 1) == layer "/" && "src/" target != stem ".h")
          used["src/" target] = 1
      }
      if (text ~ machine && file ~ /^(src|writers|sample)\// && file !~ /^src\/platform\//) {
        print file ":" lineno ":" text ": only src/platform talks to the machine"
        status = 1
        next
      }
      layer = layer_of(file)
      if (!(layer in rank)) next
      if (match(text, /#include "[a-z]+\//) == 0) next
      path = substr(text, RSTART + 10); sub(/".*/, "", path)
      first = path; sub(/\/.*/, "", first)
      target = layer_of(path)
      if ((parts[1] == "src" || file ~ /^sample\/runtime\//) && (first == "writers" || path ~ /^sample\/content\//)) {
        print file ":" lineno ": the engine includes " path ", which only tests, tools and the sample data use"
        status = 1
      } else if (parts[1] == "writers" && first != "writers" && !(first in rank)) {
        print file ":" lineno ": a writer includes " path "; it includes only writers and the engine"
        status = 1
      } else if (parts[1] != "tests" && first == "support") {
        print file ":" lineno ": " path " is test support, which only the tests include"
        status = 1
      } else if ((target in rank) && rank[target] > rank[layer]) {
        print file ":" lineno ": " layer " includes " target ", which is above it"
        status = 1
      }
    }
    END {
      for (i = 1; i <= headers; ++i) {
        if (listed[i] in used) continue
        split(listed[i], parts, "/")
        print listed[i] ": no other file of src/" parts[2] "/ includes it; an interface lives in the lowest layer that calls it"
        status = 1
      }
      exit status
    }' || exit 1
exit $threads_status
