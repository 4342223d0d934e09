#!/usr/bin/env bash
# Draws the example scenes of examples/previa into docs/, each under the
# name its Display gives, with the previa of the build folder given (default
# "build"). tests/previa_shapes_test.cpp checks the pictures against the scenes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j2 --target previa
for scene in examples/previa/*.rib; do
  "$build/tools/previa/previa" -o docs "$scene"
done
