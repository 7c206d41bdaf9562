#!/usr/bin/env bash
# Runs a Windows build's tests under wine; called by scripts/test-windows.sh inside a
# private network namespace, so that the tests' loopback servers and the name lookups
# stay inside it. The wineserver creates the sockets under wine 8, so it is started
# here, inside the namespace, and kept running for the whole run.
# Arguments: the build folder, build-windows-x64 or build-windows-x86 (the folder of
# the preset of the same name, whose test preset runs the tests), then ctest's own.
# Both run in a 64-bit prefix: the x86 program as on 64-bit Windows, through wine32.
set -euo pipefail
build=$1
shift
preset=${build#build-}
ip link set lo up
export WINEPREFIX=$PWD/$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
# Wine's home beside the prefix (tests/windows/lib.sh): nothing goes to the caller's.
home=$PWD/$build/wine-home
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
  XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state
logs=$PWD/$build/wine-logs
mkdir -p "$logs" "$WINEPREFIX" "$HOME"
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
# In a private mount namespace (P1_PRIVATE_MOUNTS=1): a small volume, a 64 MiB tmpfs
# as drive T:, for the test of the download's disk reserve.
if [ "${P1_PRIVATE_MOUNTS:-}" = 1 ]; then
  small=$PWD/$build/small-volume
  mkdir -p "$small"
  if mount -t tmpfs -o size=64m p1small "$small"; then
    ln -sfn "$small" "$WINEPREFIX/dosdevices/t:"
    export P1_SMALL_VOLUME='T:\'
  else
    echo "no small volume: the disk reserve test is skipped" >&2
  fi
fi
# A test that fails under wine runs once more before it counts as failed, and every
# test that needed the second run is named at the end: an intermittent fault shows
# instead of hiding behind the rerun.
failed_list=$build/Testing/Temporary/LastTestsFailed.log
rm -f "$failed_list"
status=0
ctest --preset "$preset" "$@" || status=$?
if [ "$status" -eq 0 ]; then exit 0; fi
if [ ! -s "$failed_list" ]; then exit "$status"; fi  # ctest itself failed, not a test
first=$(cut -d: -f2- "$failed_list")
echo
echo "Running once more the tests that failed under wine:"
sed 's/^/  /' <<<"$first"
status=0
ctest --preset "$preset" "$@" --rerun-failed || status=$?
again=
if [ "$status" -ne 0 ]; then
  if [ ! -s "$failed_list" ]; then exit "$status"; fi
  again=$(cut -d: -f2- "$failed_list")
fi
echo
echo "Tests that failed at first and passed when run again (intermittent under wine):"
grep -vxF -f <(printf '%s\n' "$again") <<<"$first" | sed 's/^/  /' || echo "  (none)"
if [ -n "$again" ]; then
  echo "Tests that failed twice:"
  sed 's/^/  /' <<<"$again"
fi
exit "$status"
