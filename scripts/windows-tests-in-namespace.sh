#!/usr/bin/env bash
# Runs the Windows build's tests under wine; called by scripts/test-windows.sh inside a
# private network namespace, so that the tests' loopback servers and the name lookups
# stay inside it. The wineserver creates the sockets under wine 8, so it is started
# here, inside the namespace, and kept running for the whole run.
set -euo pipefail
build=$1
shift
ip link set lo up
export WINEPREFIX=$PWD/$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
logs=$PWD/$build/wine-logs
mkdir -p "$logs" "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# The first start creates or updates the prefix. Its output goes to files: the
# services it starts inherit a pipe, and a reader would never see its end.
if ! wine cmd /c exit >"$logs/prefix.out" 2>"$logs/prefix.err" </dev/null; then
  echo "wine could not set up its prefix:" >&2
  tail -20 "$logs/prefix.err" >&2
  exit 1
fi
ctest --preset windows-x64 "$@"
