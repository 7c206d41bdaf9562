#!/usr/bin/env bash
# Runs a program and, when the build it comes from points at this machine, serves the
# test files for as long as it runs. Usage:
#   scripts/with-test-server.sh BUILD_DIR PROGRAM [ARGUMENT...]
# (scripts/run.sh: scripts/with-test-server.sh build-run ./build-run/Project1).
# The local test server (server/serve.sh on 127.0.0.1:80) is started when the build in
# BUILD_DIR was configured with the default test server host "localhost" and nothing
# listens on 127.0.0.1:80 yet; it is stopped when the program ends, also on Ctrl+C.
# A build for a real test server, a server already listening there, or
# P1_NO_TEST_SERVER=1 start nothing. The exit status is the program's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR PROGRAM [ARGUMENT...]" >&2; exit 2; }
build_dir=$1
shift

# The test server host the build was configured with; CMake's default when it names none.
configured_host() {
  local host
  host=$(sed -n 's/^TEST_SERVER_HOST:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null | head -n1)
  echo "${host:-localhost}"
}

listening_on_80() {
  timeout 2 bash -c 'exec 3<>/dev/tcp/127.0.0.1/80' 2>/dev/null
}

serve_pid=
serve_log=
stop_server() {
  if [ -n "$serve_pid" ]; then
    kill -TERM "$serve_pid" 2>/dev/null || true
    wait "$serve_pid" 2>/dev/null || true
  fi
  [ -z "$serve_log" ] || rm -f "$serve_log"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Starts server/serve.sh in the background and waits until it answers; on failure
# says why and leaves the program to report what it finds.
start_server() {
  serve_log=$(mktemp /tmp/p1-serve.XXXXXX)
  bash "$repo/server/serve.sh" 127.0.0.1:80 >"$serve_log" 2>&1 &
  serve_pid=$!
  for _ in $(seq 50); do
    if listening_on_80; then
      echo "Serving the test files on http://localhost/testy/ (server/serve.sh) while the program runs."
      return 0
    fi
    kill -0 "$serve_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "Could not start the local test server on 127.0.0.1:80: $(tr '\n' ' ' <"$serve_log")" >&2
  stop_server
  serve_pid=
}

host=$(configured_host)
if [ "${P1_NO_TEST_SERVER:-0}" != 1 ] && [ "${host,,}" = localhost ] && ! listening_on_80; then
  start_server
fi

status=0
"$@" || status=$?
exit "$status"
