#!/usr/bin/env bash
# Installs what building and running the program need and is missing (not the test
# tools: scripts/install-deps.sh --run), builds the program and starts it. It builds in
# a folder of its own (build-run), so that it never reconfigures the test suite's
# folder (build), which is built with the tests. While it runs, the local test server
# serves the test files when the build points at this machine
# (scripts/with-test-server.sh; P1_NO_TEST_SERVER=1 skips that).
# Run through sudo, the program runs as the user who called sudo, on that user's
# display, with that user's home and desktop settings (the proxy settings Metoda 1
# follows); build-run then belongs to that user, since the program writes metoda1.txt
# beside itself. The package installs and the test server on port 80 keep root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
bash scripts/build.sh build-run -DP1_BUILD_TESTS=OFF
program=(./build-run/Project1)
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  uid=$(id -u "$SUDO_USER")
  chown -R "$uid:$(id -g "$SUDO_USER")" build-run
  # runuser sets the user's HOME, USER and LOGNAME and keeps DISPLAY and XAUTHORITY
  # (or the user's ~/.Xauthority serves); the session's runtime folder and bus are the
  # user's own.
  session=()
  if [ -d "/run/user/$uid" ]; then
    session=(XDG_RUNTIME_DIR="/run/user/$uid")
    [ ! -S "/run/user/$uid/bus" ] || session+=(DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$uid/bus")
  fi
  program=(runuser -u "$SUDO_USER" -- env "${session[@]}" "${program[@]}")
fi
exec bash scripts/with-test-server.sh build-run "${program[@]}"
