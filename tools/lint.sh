#!/usr/bin/env bash
# House style: every C and C++ source as clang-format leaves it, and the
# library sources clean under the checks of .clang-tidy.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# clang-tidy reads the build's compile commands, less the GCC-only flags.
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
sed 's/ -fno-ipa-icf//g' "$build/compile_commands.json" > "$db/compile_commands.json"
git ls-files 'diagnostics/*.cpp' 'ri/*.cpp' 'context/*.cpp' 'ribwriter/*.cpp' 'declarations/*.cpp' 'containers/*.cpp' 'ribreader/*.cpp' |
  xargs -P 2 -n 4 clang-tidy -p "$db" --quiet
echo "style and checks: clean"
