#!/usr/bin/env bash
# Builds Quill and runs the demo, which sends its scene to the "previa"
# command: the project's own previewer, put first on the PATH, which leaves
# the picture as previa.png in the directory the script was started from.
set -euo pipefail
start=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
tools/install-packages.sh cmake g++ make pkg-config libgtest-dev libpng-dev libisal-dev zlib1g-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what the demo runs: the library, the demo and the previewer.
cmake --build build -j2 --target quill-demo previa
cd "$start"
PATH="$root/build/tools/previa:$PATH" "$root/build/quill-demo"
