#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests and runs the whole suite.
# With --sanitize the build uses AddressSanitizer and UndefinedBehaviorSanitizer
# (folder build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=build
args=(-DP1_BUILD_TESTS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  args+=(-DP1_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
fi
bash scripts/build.sh "$dir" "${args[@]}"
cd "$dir"
ctest --output-on-failure --timeout 300
