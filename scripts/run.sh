#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. It builds in a folder of
# its own (build-run), so that it never reconfigures the test suite's folder (build),
# which is built with the tests. While it runs, the local test server serves the test
# files when the build points at this machine (scripts/with-test-server.sh;
# P1_NO_TEST_SERVER=1 skips that).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build-run -DP1_BUILD_TESTS=OFF
exec bash scripts/with-test-server.sh build-run ./build-run/Project1
