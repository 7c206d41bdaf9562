#!/usr/bin/env bash
# Screenshots of Form1 and of the three boxes (Metoda 1's, Metoda 2's and the error
# box) of one build, to compare two builds pixel by pixel: that a change meant for
# screen readers, say, changed nothing that a sighted user sees.
#
#   bash bench/box_pixels.sh <Project1 or Project1.exe> <folder>   (as root)
#   bash bench/box_pixels.sh compare <folder> <folder>
#
# The first form runs the program as the end-to-end tests do (Xvfb, openbox, nginx on
# 127.0.0.1:80 in a private network namespace; the Windows program under wine, with
# P1_WINEPREFIX naming one prefix for both builds) and saves in the folder, for each
# of form1, metoda1, metoda2 and error, the whole screen (<name>-screen.png) and, on
# Linux, the window's client area as X has it (<name>-client.png). The second prints,
# for each picture of the first folder, how many pixels differ in the second
# (ImageMagick's "compare -metric AE"). Fonts and packages change pictures: compare
# only two builds shot on the same machine at about the same time.
set -euo pipefail

if [ "${1:-}" = compare ]; then
  status=0
  for a in "$2"/*.png; do
    b="$3/$(basename "$a")"
    if [ ! -f "$b" ]; then
      echo "$(basename "$a"): missing in $3"
      status=1
      continue
    fi
    differ=$(compare -metric AE "$a" "$b" null: 2>&1 || true)
    echo "$(basename "$a"): $differ pixels differ"
    [ "$differ" = 0 ] || status=1
  done
  exit "$status"
fi

OUT=$(mkdir -p "$2" && cd "$2" && pwd)
case "$1" in
  *.exe) source "$(dirname "$0")/../tests/windows/lib.sh" ;;
  *) source "$(dirname "$0")/../tests/e2e/lib.sh" ;;
esac

shoot() {  # $1: name, $2: the X window of the client area, if any
  sleep 1
  import -window root "$OUT/$1-screen.png"
  if [ -n "${2:-}" ]; then import -window "$2" "$OUT/$1-client.png"; fi
}

start_server
start_display
if [[ "$BINARY" == *.exe ]]; then
  start_wine
  start_windows_program
  windows=1
else
  start_program
  windows=
fi

shoot form1 "$([ -z "$windows" ] && echo "$WID")"
for case in "metoda1 53" "metoda2 141" "stop-server" "error 141"; do
  read -r name x <<<"$case"
  if [ "$name" = stop-server ]; then
    stop_server
    continue
  fi
  if [ -n "$windows" ]; then
    # The hidden taskbar window carries the caption too: ask Windows for the box.
    click_button "$x" 20
    shoot "$name"
    close_box_with Return
  else
    click_at "$WID" "$x" 20
    box=$(wait_window '^Project1$') || fail "no box for $name"
    shoot "$name" "$box"
    close_box "$box"
  fi
done
close_program
echo "saved in $OUT"
