#!/bin/sh
# Installs the build tree into a scratch prefix and builds the consumer program
# against it twice, through pkg-config and through the CMake package; both
# must write the expected stream. The reader's example program is built both
# ways too, and must print the requests of that stream.
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
export LD_LIBRARY_PATH="$(dirname "$(find "$work/prefix" -name 'libquillri*' | head -n 1)")"

PKG_CONFIG_PATH="$(dirname "$(find "$work/prefix" -name quillri.pc)")"
export PKG_CONFIG_PATH
for std in c89 c99 c11; do
  cc -std=$std -pedantic -Wall -Wextra -Werror "$here/consumer.c" \
    $(pkg-config --cflags --libs quillri) -o "$work/consumer-pc"
done
for std in c++11 c++14 c++17 c++20; do
  c++ -std=$std -pedantic -Wall -Wextra -Werror "$here/header_check.cpp" \
    $(pkg-config --cflags --libs quillri) -o "$work/header-check"
# The C++ interface comes with the same packages.
c++ -std=c++17 -pedantic -Wall -Wextra -Werror "$here/../../examples/scene.cpp" \
  $(pkg-config --cflags --libs quillri) -o "$work/scene-pc"
"$work/scene-pc" "$work/scene-pc.rib"
cmp "$work/scene-pc.rib" "$here/../../examples/golden/scene.rib"
done
"$work/header-check"
# The C++ interface comes with the same packages.
c++ -std=c++17 -pedantic -Wall -Wextra -Werror "$here/../../examples/scene.cpp" \
  $(pkg-config --cflags --libs quillri) -o "$work/scene-pc"
"$work/scene-pc" "$work/scene-pc.rib"
cmp "$work/scene-pc.rib" "$here/../../examples/golden/scene.rib"
"$work/consumer-pc" "$work/pc.rib" >/dev/null
cmp "$work/pc.rib" "$here/consumer.rib"
c++ -std=c++17 -Wall -Wextra -Werror "$here/print_requests.cpp" \
  $(pkg-config --cflags --libs quillribreader) -o "$work/print-requests-pc"
"$work/print-requests-pc" "$here/consumer.rib" | cmp - "$here/consumer_requests.txt"

cmake -S "$here" -B "$work/consumer-build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer-build" >/dev/null
"$work/consumer-build/consumer" "$work/cmake.rib" >/dev/null
cmp "$work/cmake.rib" "$here/consumer.rib"
"$work/consumer-build/print_requests" "$here/consumer.rib" | cmp - "$here/consumer_requests.txt"
"$work/consumer-build/scene" "$work/scene-cmake.rib"
cmp "$work/scene-cmake.rib" "$here/../../examples/golden/scene.rib"

test -x "$work/prefix/bin/quill-demo"
"$work/prefix/bin/quill-cat" "$here/consumer.rib" | cmp - "$here/consumer.rib"
# A shared library exports the binding and the entry points of quill/ri.hpp, nothing else.
shared=$(find "$work/prefix" -name 'libquillri.so.*' | head -n 1)
if [ -n "$shared" ]; then
  nm -D --defined-only "$shared" | awk '$2 != "A" { print $3 }' | sed 's/@.*//' | sort -u > "$work/exports"
  grep -qx RiLastErrorLocation "$work/exports"
  if grep -v -e '^Ri' -e '^RI_' -e '^Quill' "$work/exports"; then
    echo "the shared library exports more than the binding" >&2
    exit 1
  fi
fi
echo "installed package serves pkg-config and CMake consumers, of the library and of the reader"
