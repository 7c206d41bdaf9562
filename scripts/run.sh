#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. While it runs, the local
# test server serves the test files when the build points at this machine
# (scripts/with-test-server.sh; P1_NO_TEST_SERVER=1 skips that).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DP1_BUILD_TESTS=OFF
exec bash scripts/with-test-server.sh build ./build/Project1
