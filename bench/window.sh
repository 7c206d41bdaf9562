#!/usr/bin/env bash
# Window benchmark, run by hand as root: bash bench/window.sh
#
# Measures what a user waits for in the real window, against the least a Qt 6 program
# of the same shape needs (bench_floor_window), on Xvfb without a window manager,
# inside a private network namespace whose loopback carries nginx on 127.0.0.1:80
# serving server/testy (the program's default localhost URLs reach it):
#   - start-up: from exec to the window mapped, and the resident memory once idle,
#     the program against the floor's bare window;
#   - click to box: from the press of the button (XTest) to the map of the box, for
#     Metoda 2 against a blocking GET over a plain socket and for Metoda 1 against
#     libcurl into a file with fsync, both showing QMessageBox::information.
# Every contender runs once in each round (the order rotating), so that load on the
# machine affects them alike; medians are printed, with the load average.
#
# With BIG_MIB set, also Metoda 2 on a (sparse) test file of that many MiB against the
# floor, whose plain socket receives like bench/run.sh's bare reader (BIG_PRESSES
# presses each, default 7).
#
# Metoda 1's proxy look-up (src/urldownload/proxy_lookup_posix.h) as LOOKUP sets it:
#   (unset)      as the machine is: with no desktop session named, no look-up runs;
#   gnome        a GNOME session (GSettings' keyfile back end, a folder of the run's own)
#                with GNOME's manual proxy set: every press runs the look-up's helper
#                and the system's resolver, whose answer for the test server is still
#                "direct" (GNOME's default exceptions hold localhost);
#   no-resolver  the same session with a libproxy.so.1 that cannot be loaded: the first
#                press runs the helper, which finds no resolver, and none after it.
#
# Settings (environment): ROUNDS (start-ups of each, default 30), PRESSES (presses of
# each button, default 30), BIG_MIB, BIG_PRESSES, BENCH_BUILD (build folder, default
# build-bench), TMPDIR (where the work folder goes, default /tmp), LOOKUP.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
source "$root/tests/e2e/namespace.sh"
source "$here/build.sh"
rounds=${ROUNDS:-30}
presses=${PRESSES:-30}

if ! in_own_namespace net; then
  if [[ $(id -u) -ne 0 ]] || ! unshare -n true 2>/dev/null; then
    echo "the window benchmark needs root and network namespaces" >&2
    exit 1
  fi
  bash "$root/scripts/install-deps.sh" libx11-dev libxtst-dev
  bench_build Project1 bench_window_driver bench_floor_window
fi
# The namespace (this script again, inside it), the work folder and its clean-up.
export P1_WORK_PARENT=${TMPDIR:-/tmp}
source "$root/tests/e2e/lib.sh"
trap 'exit 130' INT TERM
work=$WORK
chmod 755 "$work"
mkdir -p "$work/app" "$work/floor" "$work/site"
cp -r "$root/server/testy" "$work/site/"

# A copy of the test files, which BIG_MIB replaces, with no access log.
start_server "$work/site" "s|access_log .*;|access_log off;|"

# Xvfb without a window manager.
start_xvfb
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

# Method 1 saves beside the program: a copy in a folder of its own, with the proxy
# look-up's helper.
cp "$BENCH_BUILD/Project1" "$BENCH_BUILD/proxy-lookup" "$work/app/"
case ${LOOKUP:-} in
  "") ;;
  gnome | no-resolver)
    export XDG_CURRENT_DESKTOP=GNOME DESKTOP_SESSION=gnome GSETTINGS_BACKEND=keyfile \
      XDG_CONFIG_HOME=$work/config
    mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
    printf "[system/proxy]\nmode='manual'\n[system/proxy/http]\nhost='127.0.0.1'\nport=3128\n" \
      >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    if [[ $LOOKUP == no-resolver ]]; then
      mkdir "$work/no-resolver"
      : >"$work/no-resolver/libproxy.so.1"
      export LD_LIBRARY_PATH=$work/no-resolver
    fi
    ;;
  *)
    echo "LOOKUP is gnome, no-resolver or unset, not $LOOKUP" >&2
    exit 1
    ;;
esac
program=$work/app/Project1
floor=$BENCH_BIN/bench_floor_window
driver() { timeout 600 "$BENCH_BIN/bench_window_driver" "$@"; }
results=$work/results
: >"$results"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
# Start-up, interleaved.
# Start-up, interleaved: the program, the bare window and the window of the program's
# shape (two captioned buttons, whose first paint loads the fonts as the program's does).
starts=(program floor shape)
for ((round = 0; round < rounds; round++)); do
  for ((k = 0; k < 3; k++)); do
    who=${starts[(k + round) % 3]}
    case $who in
      program) line=$(driver start "$program") ;;
      floor) line=$(driver start "$floor") ;;
      shape) line=$(driver start "$floor" buttons) ;;
    esac
    echo "start $who $line" >>"$results"
  done
done
echo "load after start-up: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

# Click to box: Metoda 2 (Button2 at 104,8 75x25) and Metoda 1 (Button1 at 16,8).
driver click "$presses" 141 20 -- "$program" -- "$floor" get http://localhost/testy/metoda2.txt |
  awk '{ print "metoda2", ($1 == 1 ? "program" : "floor"), $2 }' >>"$results"
echo "load after Metoda 2: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
driver click "$presses" 53 20 -- "$program" -- "$floor" file http://localhost/testy/metoda1.txt \
  "$work/floor/metoda1.txt" |
  awk '{ print "metoda1", ($1 == 1 ? "program" : "floor"), $2 }' >>"$results"
echo "load after Metoda 1: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

if [[ -n ${BIG_MIB:-} ]]; then
  truncate -s "${BIG_MIB}M" "$work/site/testy/metoda2.txt.big"
  mv "$work/site/testy/metoda2.txt.big" "$work/site/testy/metoda2.txt"
  driver click "${BIG_PRESSES:-7}" 141 20 -- "$program" -- "$floor" get \
    http://localhost/testy/metoda2.txt |
    awk '{ print "big", ($1 == 1 ? "program" : "floor"), $2 }' >>"$results"
  echo "load after Metoda 2 on $BIG_MIB MiB: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
fi

awk -v big="${BIG_MIB:-}" -f "$here/window_summary.awk" "$results"
