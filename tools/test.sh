#!/usr/bin/env bash
# Builds Quill and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh cmake g++ make pkg-config libgtest-dev libpng-dev libisal-dev zlib1g-dev python3-dev python3-pytest python3-numpy
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
