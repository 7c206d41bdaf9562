#!/usr/bin/env bash
# Peak memory of the Windows program under hostile servers, measured by hand under
# wine (never a timed test): bash bench/windows_memory.sh [path of Project1.exe]
#
# For each case the program starts afresh under Xvfb with openbox, in a private
# network namespace (needs root) whose 127.0.0.1:80 carries bench_hostile_server
# (built in build-bench, or the program that P1_HOSTILE_SERVER names): a header flood, a cookie flood and an endless body, for
# Metoda 1 and Metoda 2. The button is clicked and the script waits for the box (at
# most MAX_WAIT seconds, default 150: the program's bounds are 120 s). It prints the
# working set before the click and its peak afterwards, as GetProcessMemoryInfo
# reports them to p1probe.exe, the peak resident size of the wine process
# (/proc/<pid>/status VmHWM) and of Metoda 1's download child process, the time to
# the box and the box's text.
#
# Metoda 1 writes what it receives to disk (the download service's cache and the
# staged file), so its endless body is capped at M1_BODY_KIBPS KiB a second (default
# 8192); Metoda 2 takes it as fast as it reads. CASES picks cases, as method:server
# words (default: all six). The program runs in a wine prefix of
# its own inside the temporary folder, removed at the end with all the rest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
source "$root/tests/e2e/namespace.sh"
if ! in_own_namespace net && [ -z "${P1_HOSTILE_SERVER:-}" ]; then
  source "$here/build.sh"
  bench_build bench_hostile_server
  export P1_HOSTILE_SERVER=$BENCH_BIN/bench_hostile_server
fi
set -- "${1:-$root/build-windows-x64/Project1.exe}"
source "$root/tests/windows/lib.sh"

export P1_WINEPREFIX=${P1_WINEPREFIX:-$WORK/wineprefix}
max_wait=${MAX_WAIT:-150}
m1_rate=${M1_BODY_KIBPS:-8192}

start_hostile() {
  "$P1_HOSTILE_SERVER" 80 "$@" >"$WORK/server.log" 2>&1 &
  HOSTILE_PID=$!
  PIDS+=("$HOSTILE_PID")
  wait_for_listener || fail "the hostile server did not start"
}

stop_hostile() {
  kill "$HOSTILE_PID" 2>/dev/null || true
  wait "$HOSTILE_PID" 2>/dev/null || true
}

vm_hwm_kib() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null; }

# Until the file $1 is removed, writes to $2 the highest VmHWM (KiB) seen in a
# Project1.exe process other than the program's own ($3): Metoda 1's download child,
# which lives only while the download runs.
watch_child_hwm() {
  local most=0 pid kib
  while [ -e "$1" ]; do
    # Wine names a process it started by its Windows path ("Z:\...\Project1.exe").
    for pid in $(ps -eo pid=,args= | awk '$2 ~ /^[A-Za-z]:.*Project1\.exe$/ { print $1 }'); do
      [ "$pid" = "$3" ] && continue
      kib=$(vm_hwm_kib "$pid" || true)
      [ -n "$kib" ] && [ "$kib" -gt "$most" ] && most=$kib
    done
    echo "$most" >"$2"
    sleep 0.1
  done
}

# One case: method ($1: 1 or 2), server mode ($2), rate cap ($3, 0 for none).
run_case() {
  local method=$1 mode=$2 rate=$3 x=53
  [ "$method" = 2 ] && x=141
  start_hostile "$mode" "$rate"
  start_windows_program
  sleep 2
  local idle_ws idle_peak
  read -r idle_ws idle_peak < <(probe memory Form1)
  local start=$SECONDS box=yes
  touch "$WORK/watching"
  watch_child_hwm "$WORK/watching" "$WORK/child-hwm" "$APP_PID" &
  local watcher=$!
  click_at "$WID" "$x" 20
  probe wait Project1 "$max_wait" >/dev/null || box=no
  rm -f "$WORK/watching"
  wait "$watcher" || true
  local took=$((SECONDS - start))
  local ws peak text
  read -r ws peak < <(probe memory Form1)
  local hwm
  hwm=$(vm_hwm_kib "$APP_PID")
  if [ "$box" = yes ]; then
    if [ "$(probe class Project1)" = TMessageForm ]; then
      text=$(copy_message_box | awk -F'\\\\r\\\\n' '{print $4}')
    else
      text=$(probe texts Project1 | sed -n 's/^Static:\(..*\)$/\1/p' | paste -sd' ')
    fi
  else
    text="(no box within $max_wait s)"
  fi
  local child
  child=$(cat "$WORK/child-hwm" 2>/dev/null || echo 0)
  printf '%-8s %-13s %8d %8d %8d %8d %8d %6d  %s\n' "Metoda$method" "$mode" \
    $((idle_ws / 1024)) $((peak / 1024)) $(((peak - idle_ws) / 1024)) \
    $((${hwm:-0} / 1024)) $((child / 1024)) "$took" "$text"
  echo "    server: $(tail -n 3 "$WORK/server.log" | paste -sd';')" >&2
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  stop_hostile
}

start_display
start_wine
echo "MiB: working set before the click, peak working set, peak above idle, VmHWM, the"
echo "download child's VmHWM (Metoda 1); s: time to the box"
printf '%-8s %-13s %8s %8s %8s %8s %8s %6s  %s\n' method server idle peak above VmHWM child s box
for case in ${CASES:-2:header-flood 2:cookie-flood 2:endless-body 1:header-flood 1:cookie-flood 1:endless-body}; do
  method=${case%%:*} mode=${case#*:} rate=0
  [ "$method" = 1 ] && [ "$mode" = endless-body ] && rate=$m1_rate
  run_case "$method" "$mode" "$rate"
done
