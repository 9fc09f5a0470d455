#!/usr/bin/env bash
# The layer check run on small trees, one per case, each made from a few files: what it
# must refuse (exit 1, naming the file) and what it must let through (exit 0). Last, the
# repository's own tree passes.
# Usage: check_layers_test.sh <path of tools/check-layers.sh>
set -uo pipefail
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
repo=$(cd "$(dirname "$check")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# file <path> <line>...: a file of the case's tree with the lines given.
file() {
  local path=$1
  shift
  mkdir -p "$(dirname "$tree/$path")"
  printf '%s\n' "$@" >"$tree/$path"
}

# A tree with a plain core file, so that no case starts from an empty src/.
base() {
  file src/core/objects/CKObject.h '#pragma once'
}

unused_header() {
  file src/core/interfaces/CKFooInterface.h '#pragma once'
}
used_in_layer() {
  unused_header
  file src/core/objects/CKUser.cpp '#include "core/interfaces/CKFooInterface.h"'
}
used_by_own_cpp_only() {
  unused_header
  file src/core/interfaces/CKFooInterface.cpp '#include "core/interfaces/CKFooInterface.h"'
}
used_by_higher_layer_only() {
  unused_header
  file src/graphics/CKRenderer.cpp '#include "core/interfaces/CKFooInterface.h"'
}
used_by_its_tests_only() {
  unused_header
  file tests/core/FooTest.cpp '#include "core/interfaces/CKFooInterface.h"'
}
used_in_a_comment_only() {
  unused_header
  file src/core/objects/CKUser.cpp '// #include "core/interfaces/CKFooInterface.h"'
}
used_through_another_interface() {
  unused_header
  file src/core/interfaces/CKBarInterface.h '#pragma once' '#include "core/interfaces/CKFooInterface.h"'
  file src/core/objects/CKUser.cpp '#include "core/interfaces/CKBarInterface.h"'
}
one_of_two_unused() {
  used_in_layer
  file src/graphics/interfaces/CKBazInterface.h '#pragma once'
  file src/ui/CKPage.cpp '#include "graphics/interfaces/CKBazInterface.h"'
}
include_up_the_order() {
  file src/core/objects/CKUser.cpp '#include "graphics/CKRenderer.h"'
}
test_includes_up_the_order() {
  file tests/graphics/RendererTest.cpp '#include "ui/CKPage.h"'
}
include_down_the_order() {
  file src/graphics/CKRenderer.cpp '#include "core/objects/CKObject.h"'
}
machine_outside_platform() {
  file src/devices/CKPad.cpp '#include <SDL2/SDL.h>'
}
machine_inside_platform() {
  file src/platform/Window.cpp '#include <SDL2/SDL.h>'
}
writer_includes_a_higher_writer() {
  file writers/core/KwnWriters.h '#include "writers/graphics/GraphicsRecords.h"'
}
writer_includes_a_higher_layer() {
  file writers/formats/SceneChunks.cpp '#include "graphics/scene/CNode.h"'
}
writer_includes_test_support() {
  file writers/core/EngineRecords.cpp '#include "support/core/TestClasses.h"'
}
writer_includes_lower_writers_and_layers() {
  file writers/graphics/GraphicsRecords.cpp '#include "writers/formats/TextureChunks.h"' \
    '#include "writers/graphics/AnimationRecords.h"' '#include "graphics/GraphicsClassIds.h"'
}
engine_includes_a_writer() {
  file src/graphics/CKRenderer.cpp '#include "writers/graphics/GraphicsRecords.h"'
}
sample_includes_the_shell() {
  file sample/runtime/CKLevelDemos.cpp '#include "shell/CKShell.h"'
}
sample_content_below_the_shell() {
  file sample/runtime/CKHkShuttle.h '#include "world/CKWorld.h"'
  file sample/content/level/SampleDoor.cpp '#include "sample/runtime/SampleClassIds.h"' '#include "world/CKWorld.h"' \
    '#include "writers/puzzles/StoneRecords.h"' '#include "sample/content/formats/SampleSounds.h"'
  file tests/formats/FontTest.cpp '#include "sample/content/formats/SampleFont.h"'
}
sample_content_of_a_layer_includes_above_it() {
  file sample/content/formats/SampleSounds.cpp '#include "sample/content/graphics/SampleLevel.h"'
}
test_includes_the_sample_level() {
  file tests/formats/FontTest.cpp '#include "sample/content/level/SampleDoor.h"'
}

# case | exit status expected | text the output must hold ("" when it must be empty) |
# text it must not hold
cases=(
  "unused_header|1|src/core/interfaces/CKFooInterface.h: no other file of src/core/ includes it|"
  "used_in_layer|0||"
  "used_by_own_cpp_only|1|src/core/interfaces/CKFooInterface.h: no other file|"
  "used_by_higher_layer_only|1|src/core/interfaces/CKFooInterface.h: no other file|"
  "used_by_its_tests_only|1|src/core/interfaces/CKFooInterface.h: no other file|"
  "used_in_a_comment_only|1|src/core/interfaces/CKFooInterface.h: no other file|"
  "used_through_another_interface|0||"
  "one_of_two_unused|1|src/graphics/interfaces/CKBazInterface.h: no other file of src/graphics/ includes it|CKFoo"
  "include_up_the_order|1|src/core/objects/CKUser.cpp:1: core includes graphics, which is above it|"
  "test_includes_up_the_order|1|tests/graphics/RendererTest.cpp:1: graphics includes ui, which is above it|"
  "include_down_the_order|0||"
  "machine_outside_platform|1|src/devices/CKPad.cpp:1:#include <SDL2/SDL.h>: only src/platform talks to the machine|"
  "machine_inside_platform|0||"
  "writer_includes_a_higher_writer|1|writers/core/KwnWriters.h:1: core includes graphics, which is above it|"
  "writer_includes_a_higher_layer|1|writers/formats/SceneChunks.cpp:1: formats includes graphics, which is above it|"
  "writer_includes_test_support|1|writers/core/EngineRecords.cpp:1: a writer includes support/core/TestClasses.h|"
  "writer_includes_lower_writers_and_layers|0||"
  "engine_includes_a_writer|1|src/graphics/CKRenderer.cpp:1: the engine includes writers/graphics/GraphicsRecords.h|"
  "sample_includes_the_shell|1|sample/runtime/CKLevelDemos.cpp:1: sample includes shell, which is above it|"
  "sample_content_below_the_shell|0||"
  "sample_content_of_a_layer_includes_above_it|1|sample/content/formats/SampleSounds.cpp:1: formats includes graphics, which is above it|"
  "test_includes_the_sample_level|1|tests/formats/FontTest.cpp:1: formats includes sample, which is above it|"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name expected text absent <<<"$entry"
  tree=$work/$name
  mkdir -p "$tree/tools" "$tree/tests"
  cp "$check" "$tree/tools/check-layers.sh"
  base
  "$name"
  output=$(bash "$tree/tools/check-layers.sh" 2>&1)
  status=$?
  why=""
  if [ "$status" != "$expected" ]; then
    why="exit $status, expected $expected"
  elif [ -z "$text" ] && [ -n "$output" ]; then
    why="expected no output"
  elif [ -n "$text" ] && [[ "$output" != *"$text"* ]]; then
    why="the output does not hold \"$text\""
  elif [ -n "$absent" ] && [[ "$output" == *"$absent"* ]]; then
    why="the output holds \"$absent\""
  fi
  if [ -z "$why" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED $name: $why"
    printf '%s\n' "$output" | sed 's/^/  | /'
  fi
done

# The repository as it stands.
if output=$(bash "$check" 2>&1) && [ -z "$output" ]; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAILED the repository's own tree ($repo):"
  printf '%s\n' "$output" | sed 's/^/  | /'
fi

echo "check-layers: $passed passed, $failed failed"
[ "$failed" = 0 ]
