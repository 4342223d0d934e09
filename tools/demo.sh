#!/usr/bin/env bash
# Builds Quill and runs the demo, which sends its scene to the "previa" command.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target quill-demo
build/quill-demo
