#!/usr/bin/env bash
# Serves the two test files with nginx: http://<address>/testy/metoda1.txt and
# /testy/metoda2.txt. Usage: server/serve.sh [listen-address] (default 127.0.0.1:80,
# which needs root). Runs in the foreground until stopped with Ctrl+C or SIGTERM.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
listen=${1:-127.0.0.1:80}
prefix=$(mktemp -d /tmp/p1-nginx.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
sed -e "s|@PREFIX@|$prefix|g" -e "s|@LISTEN@|$listen|g" -e "s|@ROOT@|$here|g" \
  "$here/nginx.conf.in" > "$prefix/nginx.conf"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
"$nginx" -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" &
pid=$!
# Stops nginx and removes its folder once, whichever of the end, Ctrl+C or SIGTERM
# comes first (a second signal during the clean-up does not cut it short).
stop() {
  trap '' INT TERM
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  rm -rf "$prefix"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
wait $pid
