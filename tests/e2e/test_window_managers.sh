#!/usr/bin/env bash
# The window under a window manager that users run, on one monitor or two: Form1's
# outer frame and title, its first map at its final outer size (where the manager
# tells the frame before mapping), and each box where the program asks for it and
# where it ends up: centred, frame included, on the monitor of Form1, asked for
# through WM_NORMAL_HINTS; after each box the focus back on the pressed button (the
# next Enter presses it again), Tab, and the boxes' Ctrl+C copies.
#
#   test_window_managers.sh PROJECT1 openbox | openbox-two | mutter | kwin
#
# openbox-two splits one wide screen into two RandR monitors. mutter and kwin run
# from the window managers' root (scripts/wm-root.sh); without it they skip (77).
# P1_BOX_ROUNDS rounds of four boxes each (default 2; 6 give 24 shows).
# The window managers' root is named from the caller's home, before lib.sh gives the
# test a home of its own.
WM_ROOT="$(dirname "$0")/../../scripts/wm-root.sh"
P1_WM_ROOT=$(bash "$WM_ROOT" path)
export P1_WM_ROOT
source "$(dirname "$0")/lib.sh"

MODE=${2:?usage: test_window_managers.sh PROJECT1 openbox|openbox-two|mutter|kwin}
ROUNDS=${P1_BOX_ROUNDS:-2}
case "$MODE" in
  openbox | openbox-two) ;;
  mutter | kwin)
    bash "$WM_ROOT" ready || {
      echo "SKIP: no window managers' root (bash scripts/wm-root.sh make)"
      exit 77
    }
    ;;
  *) fail "unknown mode $MODE" ;;
esac

# One screen, 1024 x 768, or two monitors of 1024 x 768 side by side. -noreset: the
# monitors are set on the server, which would forget them when its last client goes.
SCREEN_W=1024
[ "$MODE" = openbox-two ] && SCREEN_W=2048
Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x768x24" -r -noreset -nolisten tcp \
  3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=("$!")
wait_for_file "$WORK/display" 300 || fail "Xvfb did not start: $(head -c 2000 "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"
if [ "$MODE" = openbox-two ]; then
  xrandr --setmonitor left 1024/271x768/203+0+0 screen >/dev/null
  xrandr --setmonitor right 1024/271x768/203+1024+0 none >/dev/null
  [ "$(xrandr --listmonitors | head -n1)" = "Monitors: 2" ] || fail "no two monitors"
fi

# The events under the root window (windows made, framed, mapped, configured), to
# tell whether Form1's frame was resized after it was mapped.
xev -root -event substructure >"$WORK/root-events" 2>/dev/null &
PIDS+=("$!")

case "$MODE" in
  openbox*) openbox --sm-disable >"$WORK/wm.log" 2>&1 & ;;
  mutter) bash "$WM_ROOT" run dbus-run-session -- mutter --x11 --replace >"$WORK/wm.log" 2>&1 & ;;
  kwin) bash "$WM_ROOT" run dbus-run-session -- kwin_x11 --replace >"$WORK/wm.log" 2>&1 & ;;
esac
WM_PID=$!
PIDS+=("$WM_PID")
for i in $(seq 600); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  [ "$i" -lt 600 ] && kill -0 "$WM_PID" 2>/dev/null ||
    fail "$MODE did not start: $(head -c 2000 "$WORK/wm.log")"
  sleep 0.1
done
# A manager claims the screen before it frames windows (KWin while it loads, mutter
# while its frames' process starts): a window mapped before then is adopted where it
# stands, client at its corner. So a window of the test's own is mapped first, and the
# program starts once the manager has framed that one.
xmessage -name p1-wm-ready -geometry +0+0 ready >/dev/null 2>&1 &
READY_PID=$!
PIDS+=("$READY_PID")
for i in $(seq 600); do
  ready_window=$(xdotool search --onlyvisible --classname "^p1-wm-ready$" 2>/dev/null | head -n1) || true
  [ -n "$ready_window" ] && xprop -id "$ready_window" _NET_FRAME_EXTENTS 2>/dev/null |
    grep -q '= ' && break
  [ "$i" -lt 600 ] || fail "$MODE framed no window: $(head -c 2000 "$WORK/wm.log")"
  sleep 0.1
done
kill "$READY_PID"
wait "$READY_PID" 2>/dev/null || true

start_program

# Form1: outer frame, title.
for i in $(seq 50); do
  [ "$(outer_geometry "$WID")" = "192 114 312 215" ] && break
  sleep 0.1
done
[ "$(outer_geometry "$WID")" = "192 114 312 215" ] ||
  fail "Form1's outer frame is $(outer_geometry "$WID")"
xprop -id "$WID" _NET_WM_NAME | grep -q '= "Form1"$' || fail "Form1's title: $(xprop -id "$WID" _NET_WM_NAME)"

# The frame window round a client window: its ancestor that is a child of the root.
frame_of() {
  local w=$1 parent root
  root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  for i in $(seq 10); do
    parent=$(xwininfo -tree -id "$w" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ "$parent" = "$root" ] && { echo "$w"; return; }
    w=$parent
  done
}

# Form1's first map: where the manager tells the frame before mapping, its frame is
# never resized once mapped. openbox tells it; KWin does not offer to, and mutter 48
# offers to but answers with an empty frame (0, 0, 0, 0): under those two the size is
# fitted when the frame arrives.
if [ "$MODE" = openbox ] || [ "$MODE" = openbox-two ]; then
  frame=$(printf '0x%x' "$(frame_of "$(printf '0x%x' "$WID")")")
  resized=$(awk -v f="$frame" '
    /^[A-Za-z]+ event/ { kind = $1 }
    kind == "MapNotify" && $0 ~ "window " f "," { mapped = 1 }
    kind == "ConfigureNotify" && $0 ~ "window " f "," {
      match($0, /width [0-9]+, height [0-9]+/); size = substr($0, RSTART, RLENGTH)
      if (mapped && size != atmap) print size
      if (!mapped) atmap = size
    }' "$WORK/root-events")
  [ -z "$resized" ] || fail "Form1's frame $frame was resized after its first map: $resized"
fi

# The monitor (x y width height) that holds the point $1 $2.
monitor_at() {
  local m
  while read -r m; do
    # e.g. " 0: +*left 1024/271x768/203+0+0  screen"
    read -r w h x y < <(sed -E 's#.* ([0-9]+)/[0-9]+x([0-9]+)/[0-9]+\+([0-9]+)\+([0-9]+).*#\1 \2 \3 \4#' <<<"$m")
    if [ "$1" -ge "$x" ] && [ "$1" -lt $((x + w)) ] && [ "$2" -ge "$y" ] && [ "$2" -lt $((y + h)) ]; then
      echo "$x $y $w $h"
      return
    fi
  done < <(xrandr --listmonitors | tail -n +2)
  echo "0 0 $SCREEN_W 768"
}

# Checks the box $1 on the monitor $2 ("x y width height"): its outer frame centred
# there, and WM_NORMAL_HINTS asking for just that client position.
check_box_place() {
  local box=$1 mx my mw mh x y w h left right top bottom want i hints
  read -r mx my mw mh <<<"$2"
  for i in $(seq 30); do
    read -r x y w h < <(outer_geometry "$box")
    want="$((mx + (mw - w) / 2)) $((my + (mh - h) / 2))"
    [ "$x $y" = "$want" ] && break
    sleep 0.1
  done
  [ "$x $y" = "$want" ] || fail "box frame at $x $y (${w}x$h), not centred ($want) on $2"
  read -r left right top bottom < <(xprop -id "$box" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  hints=$(xprop -id "$box" WM_NORMAL_HINTS | sed -n 's/.*user specified location: *//p')
  [ "$hints" = "$((x + left)), $((y + top))" ] ||
    fail "the box asked for $hints, not $((x + left)), $((y + top)) (frame $left $right $top $bottom)"
}

# Waits for a box, checks its place on monitor $1 and its copy against text $2, closes
# it with Enter, and checks that Form1 is active again.
expect_box() {
  local box copied
  box=$(wait_window '^Project1$') || fail "no box ($2)"
  check_box_place "$box" "$1"
  copied=$(copy_box "$box")
  [ "$copied" = "$(box_copy_text Project1 "$2")" ] || fail "box copy: $(printf %q "$copied")"
  close_box "$box"
  for i in $(seq 50); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$WID" ] && return
    sleep 0.1
  done
  fail "Form1 is not active after the box ($(xdotool getactivewindow 2>/dev/null))"
}

# No test server: Metoda 1 shows "Nie dziala" in the message box, Metoda 2 the
# refused connection in the error box.
REFUSED=$'Socket Error # 10061\r\nConnection refused.'
shows=0
for round in $(seq "$ROUNDS"); do
  if [ "$MODE" = openbox-two ] && [ $((round % 2)) -eq 0 ]; then
    xdotool windowmove --sync "$WID" 1216 114 || true
  elif [ "$MODE" = openbox-two ]; then
    xdotool windowmove --sync "$WID" 192 114 || true
  fi
  read -r fx fy _ _ < <(outer_geometry "$WID")
  monitor=$(monitor_at "$((fx + 156))" "$((fy + 107))")
  click_at "$WID" 53 20
  expect_box "$monitor" "Nie dziala"
  xdotool key Return # the focus is back on Metoda 1
  expect_box "$monitor" "Nie dziala"
  xdotool key Tab Return
  expect_box "$monitor" "$REFUSED"
  xdotool key Return # the focus is back on Metoda 2
  expect_box "$monitor" "$REFUSED"
  xdotool key shift+Tab
  shows=$((shows + 4))
done

if [ "$MODE" = kwin ]; then
  # KWin's own keys (Alt+F4) need KDE's shortcut service, which the root does not
  # run: closed through the window manager's close request instead.
  wmctrl -i -c "$WID"
  timeout 10 tail --pid="$APP_PID" -f /dev/null || fail "the program did not end when closed"
  status=0
  wait "$APP_PID" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after closing the window"
else
  close_program
fi
echo "PASS: $MODE, $shows boxes"
