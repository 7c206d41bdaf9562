#!/usr/bin/env bash
# Serves the two test files with nginx: http://<address>/testy/metoda1.txt and
# /testy/metoda2.txt. Usage: server/serve.sh [listen-address] (default 127.0.0.1:80,
# which needs root). Runs in the foreground until stopped with Ctrl+C or SIGTERM.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
listen=${1:-127.0.0.1:80}
prefix=$(mktemp -d /tmp/p1-nginx.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
source "$here/nginx.sh"
nginx_start "$here/nginx.conf.in" "$prefix" "$listen" "$here"
pid=$NGINX_PID
# Ctrl+C or SIGTERM only stop nginx; the folder is removed below once nginx has ended.
# No handler exits, so that no signal can cut the clean-up short: Ctrl+C reaches this
# script and the one that started it, which then sends SIGTERM as well (and a script
# started in the background may see only that SIGTERM).
signal_status=
trap 'signal_status=130; kill $pid 2>/dev/null || true' INT
trap 'signal_status=143; kill $pid 2>/dev/null || true' TERM
trap 'kill $pid 2>/dev/null || true; rm -rf "$prefix"' EXIT
status=0
while kill -0 $pid 2>/dev/null; do
  wait $pid || status=$?
done
rm -rf "$prefix"
exit "${signal_status:-$status}"
