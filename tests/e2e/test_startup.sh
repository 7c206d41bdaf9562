#!/usr/bin/env bash
# With no screen to open, the program reports the start-up failure on standard error
# and ends with status 1, without an abort or a core dump.
set -uo pipefail
binary=$1
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1"; exit 1; }
grep -q '^Exception [A-Za-z]* in module [^ ]* at [0-9A-F]*\.' <<<"$err" ||
  { echo "FAIL: standard error was: $err"; exit 1; }
echo "PASS"
