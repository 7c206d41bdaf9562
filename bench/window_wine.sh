#!/usr/bin/env bash
# Window benchmark of the Windows program under wine, run by hand as root:
#   bash bench/window_wine.sh [path of Project1.exe]
# Without a path, the x64 program (build-windows-x64/Project1.exe) and then the x86 one
# (build-windows-x86/Project1.exe), each with its own figures. The x86 program runs
# under 32-bit wine in the root of scripts/x86-root.sh (never installed on this
# machine): natively where the kernel runs 32-bit programs, else through user-mode
# emulation (said with its figures, which are then the emulation's as much as the
# program's).
#
# The figures of bench/window.sh for Project1.exe, against the least a Win32 program of
# the same shape needs (bench_floor_window.exe, beside it in the build's bench folder),
# with the same driver (bench_window_driver, built in build-bench), on Xvfb without a
# window manager, inside a private network namespace whose loopback carries nginx on
# 127.0.0.1:80 serving server/testy; the wineserver of the build's own wine prefix
# runs inside the namespace (tests/windows/lib.sh):
#   - start-up: from exec of wine to the window mapped, and the resident memory of the
#     wine process once idle, the program against the floor's bare window and its
#     two-button window;
#   - click to box: from the press of the button (XTest) to the map of the box, for
#     Metoda 2 against a blocking GET over a plain Windows Sockets socket and for
#     Metoda 1 against URLDownloadToFileA into a file, flushed, both showing MessageBoxA.
# Every contender runs once in each round (the order rotating), so that load on the
# machine affects them alike; medians are printed, with the load average. Wine is not
# Windows: the figures are for information.
#
# Settings (environment): ROUNDS (start-ups of each, default 30), PRESSES (presses of
# each button, default 30), BENCH_BUILD (the Linux build folder of the driver, default
# build-bench), STRIP=0 (both programs as built, with their debugging sections).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
source "$root/tests/e2e/namespace.sh"
rounds=${ROUNDS:-30}
presses=${PRESSES:-30}
if [[ $# -eq 0 ]] && ! in_own_namespace net; then
  for arch in x64 x86; do
    echo "== the $arch program"
    bash "$0" "$root/build-windows-$arch/Project1.exe"
  done
  exit 0
fi
exe=$(realpath "$1")
# Whether the Windows program $1 is an x86 one.
is_x86() { x86_64-w64-mingw32-objdump -f "$1" | grep -q 'file format pei-i386'; }

if ! in_own_namespace net && [[ -z ${P1_BENCH_READY:-} ]]; then
  if [[ $(id -u) -ne 0 ]] || ! unshare -n true 2>/dev/null; then
    echo "the window benchmark needs root and network namespaces" >&2
    exit 1
  fi
  [[ -f $exe ]] || {
    echo "no $exe: build it first (cmake --preset windows-x64 && cmake --build --preset windows-x64)" >&2
    exit 1
  }
  extra=(wine wine64 fonts-wine)
  in_root=0
  if is_x86 "$exe"; then
    # 32-bit wine only in the root of scripts/x86-root.sh, never on this machine.
    if ! why=$(bash "$root/scripts/x86-root.sh" usable 2>&1); then
      echo "no 32-bit wine for the x86 program: $why" >&2
      exit 1
    fi
    in_root=1
  fi
  bash "$root/scripts/install-deps.sh" libx11-dev libxtst-dev "${extra[@]}"
  source "$here/build.sh"
  bench_build bench_window_driver
  cmake --build "$(dirname "$exe")" -j2 --target Project1 bench_floor_window >/dev/null
  export P1_WINDOW_DRIVER=$BENCH_BIN/bench_window_driver
  if [[ $in_root -eq 1 ]]; then
    if bash "$root/scripts/runs-32bit-programs.sh"; then
      echo "the x86 program runs under 32-bit wine in the root of scripts/x86-root.sh"
    else
      echo "the x86 program runs under 32-bit wine through user-mode emulation (qemu-i386)" \
        "in the root of scripts/x86-root.sh: its figures include the emulation's cost"
    fi
    bash "$root/scripts/x86-root.sh" make
    # The root has no mingw-w64 tools: both programs are stripped here.
    stripped=$(dirname "$exe")/bench-stripped
    mkdir -p "$stripped"
    if [[ ${STRIP:-1} == 1 ]]; then
      i686-w64-mingw32-strip -o "$stripped/Project1.exe" "$exe"
      i686-w64-mingw32-strip -o "$stripped/bench_floor_window.exe" \
        "$(dirname "$exe")/bench/bench_floor_window.exe"
    else
      cp "$exe" "$(dirname "$exe")/bench/bench_floor_window.exe" "$stripped/"
    fi
    cd "$root"
    exec bash scripts/x86-root.sh run env P1_BENCH_READY=1 P1_BENCH_PROGRAMS="$stripped" \
      bash bench/window_wine.sh "$exe"
  fi
fi
set -- "$exe"
source "$root/tests/windows/lib.sh"

driver() { timeout 600 "$P1_WINDOW_DRIVER" "$@"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

start_server
# Xvfb without a window manager, as bench/window.sh has it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=("$!")
for _ in $(seq 300); do
  [[ -s $WORK/display ]] && break
  sleep 0.1
done
[[ -s $WORK/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$WORK/display")"
start_wine

# Method 1 saves beside the program: a copy in a folder of its own. Both programs are
# stripped as the release archive's is: wine reads an image whose debugging sections
# it cannot map into memory whole, which costs the unstripped program about 30 % of
# its start-up and 9 MiB.
mkdir -p "$WORK/app" "$WORK/floor"
program=$WORK/app/Project1.exe
floor=$WORK/floor/bench_floor_window.exe
[[ -f $BUILD/bench/bench_floor_window.exe ]] || fail "no $BUILD/bench/bench_floor_window.exe"
if [[ -n ${P1_BENCH_PROGRAMS:-} ]]; then
  cp "$P1_BENCH_PROGRAMS/Project1.exe" "$program"
  cp "$P1_BENCH_PROGRAMS/bench_floor_window.exe" "$floor"
elif [[ ${STRIP:-1} == 1 ]]; then
  strip=x86_64-w64-mingw32-strip  # the x86 program's own for an x86 build
  if is_x86 "$BINARY"; then
    strip=i686-w64-mingw32-strip
  fi
  "$strip" -o "$program" "$BINARY"
  "$strip" -o "$floor" "$BUILD/bench/bench_floor_window.exe"
else
  cp "$BINARY" "$program"
  cp "$BUILD/bench/bench_floor_window.exe" "$floor"
fi
floor_file="Z:${WORK//\//\\}\\floor\\metoda1.txt"
results=$WORK/results
: >"$results"

echo "load before: $(load)" >&2
# Start-up, interleaved: the program, the bare window and the two-button window.
starts=(program floor shape)
for ((round = 0; round < rounds; round++)); do
  for ((k = 0; k < 3; k++)); do
    who=${starts[(k + round) % 3]}
    case $who in
      program) line=$(driver start wine "$program") ;;
      floor) line=$(driver start wine "$floor") ;;
      shape) line=$(driver start wine "$floor" buttons) ;;
    esac
    echo "start $who $line" >>"$results"
  done
done
echo "load after start-up: $(load)" >&2

# Click to box: Metoda 2 (Button2 at 104,8 75x25) and Metoda 1 (Button1 at 16,8).
driver click "$presses" 141 20 -- wine "$program" -- wine "$floor" get \
  http://localhost/testy/metoda2.txt |
  awk '{ print "metoda2", ($1 == 1 ? "program" : "floor"), $2 }' >>"$results"
echo "load after Metoda 2: $(load)" >&2
driver click "$presses" 53 20 -- wine "$program" -- wine "$floor" file \
  http://localhost/testy/metoda1.txt "$floor_file" |
  awk '{ print "metoda1", ($1 == 1 ? "program" : "floor"), $2 }' >>"$results"
echo "load after Metoda 1: $(load)" >&2
cmp -s "$WORK/app/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" ||
  fail "the program's metoda1.txt differs from the served file"
cmp -s "$WORK/floor/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" ||
  fail "the floor's metoda1.txt differs from the served file"

awk -f "$here/window_summary.awk" "$results"
