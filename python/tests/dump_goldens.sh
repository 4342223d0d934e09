#!/bin/sh
# Writes the streams of every golden of the given test programs into $1.
set -e
dir=$1
shift
rm -rf "$dir"
mkdir -p "$dir"
for program in "$@"; do
  QUILL_GOLDEN_DUMP="$dir" "$program" --gtest_filter='*WritesExactly*' --gtest_brief=1 >/dev/null 2>&1
done
ls "$dir" | wc -l
