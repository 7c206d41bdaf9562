#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests and runs the whole suite:
# the Linux suite, then the Windows suite under wine (scripts/test-windows.sh).
# With --sanitize only the Linux suite runs, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (folder build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=build
args=(-DP1_BUILD_TESTS=ON)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  dir=build-asan
  args+=(-DP1_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
fi
if [ "$sanitize" -eq 0 ]; then
  # The root of the x86 tests (scripts/test-windows.sh) is made in the background while
  # the programs build, unless it is there; it ends with this command.
  bash scripts/x86-root.sh prepare
fi
bash scripts/build.sh "$dir" "${args[@]}"
(cd "$dir" && ctest --output-on-failure --timeout 300)
if [ "$sanitize" -eq 0 ]; then
  bash scripts/test-windows.sh
fi
