#!/usr/bin/env bash
# What a screen reader finds through the accessibility bus (AT-SPI), with the
# program on a session bus of its own and the accessibility switched on as a screen
# reader switches it on: Form1 is a window with its two buttons, which are pressed
# through their action; each box (Metoda 1's, Metoda 2's and the error box) is an
# alert that holds its text as a label, and its OK button; the message box's label
# has its text as a text too, and its title bar no icon.
source "$(dirname "$0")/lib.sh"

if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
  echo "SKIP: the accessibility bus (at-spi2-core) or python3-pyatspi is missing"
  exit 77
fi

# A session bus, the accessibility bus launcher on it, and the switch that a screen
# reader sets; exports DBUS_SESSION_BUS_ADDRESS.
start_accessibility_bus() {
  dbus-daemon --session --nofork --print-address=3 3>"$WORK/bus" 2>"$WORK/bus.log" &
  PIDS+=("$!")
  wait_for_file "$WORK/bus" 100 || fail "the session bus did not start: $(cat "$WORK/bus.log")"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus")
  /usr/libexec/at-spi-bus-launcher --launch-immediately >>"$WORK/bus.log" 2>&1 &
  PIDS+=("$!")
  local i
  for i in $(seq 100); do
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
      --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled '<true>' \
      >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the accessibility bus did not start: $(cat "$WORK/bus.log")"
}

reader() { /usr/bin/python3 "$E2E_DIR/screen_reader.py" "$@" 2>>"$WORK/probe.err"; }

# Checks what the reader finds in the window $1 against the lines $2; $3 names it.
expect_window() {
  local found
  found=$(reader window "$1") || fail "the reader finds no $3"
  [ "$found" = "$2" ] || fail "$3 as the reader finds it:"$'\n'"$found"
}

start_server
start_display
start_accessibility_bus
start_program

expect_window Form1 $'frame Form1\npush button Metoda 1\npush button Metoda 2' "window Form1"

reader press "Metoda 1" || fail "the reader could not press Metoda 1"
expect_window Project1 $'alert Project1\nlabel Dziala | Dziala\npush button OK' "Metoda 1's box"
box=$(wait_window '^Project1$') || fail "no box after Metoda 1"
[ -z "$(xprop -id "$box" _NET_WM_ICON | grep -v 'not found')" ] || fail "the box has an icon"
close_box "$box"

reader press "Metoda 2" || fail "the reader could not press Metoda 2"
body=$(head -c 14 "$REPO_DIR/server/testy/metoda2.txt")
expect_window Project1 "alert Project1"$'\n'"label $body | $body"$'\npush button OK' "Metoda 2's box"
close_box "$(wait_window '^Project1$')"

stop_server
reader press "Metoda 2" || fail "the reader could not press Metoda 2 a second time"
error='Socket Error # 10061\nConnection refused.'
expect_window Project1 "alert Project1"$'\n'"label $error"$'\npush button OK' "error box"
close_box "$(wait_window '^Project1$')"

close_program
echo "PASS"
