#!/usr/bin/env bash
# The Windows program end to end under wine: Project1.exe copied into a folder of its
# own, under Xvfb with openbox, inside a private network namespace whose loopback
# carries nginx on 127.0.0.1:80, with the wineserver started inside the namespace.
# What X cannot tell (the outer frame, the boxes' texts, the clipboard) is read from
# inside Windows by p1probe.exe. Argument: the path of Project1.exe. p1probe.exe is
# beside it and the wine prefix is wineprefix in the same folder, unless P1_PROBE
# and P1_WINEPREFIX name others. P1_ADDRESS_DIGITS is the number of hexadecimal
# digits of an address in the start-up failure's text: 16 (the default) for the x64
# program, 8 for the x86 one.
# As root, in a private mount namespace too, for the small volume of the disk case.
source "$(dirname "$0")/../e2e/namespace.sh"
if ! in_own_namespace mnt && [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  enter_namespaces mnt -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

# Waits up to 5 s until the window named $1 has the X input focus, where keys go.
wait_x_focus() {
  local i
  for i in $(seq 50); do
    [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# The names of the visible X windows other than Form1 and the box Project1.
other_windows() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in Form1 | Project1 | '') ;; *) echo "$name" ;; esac
  done
}

# Checks what a screen reader finds in the open message box through MSAA: the box
# named by its caption, a dialog, and below it the text $1 and the OK button (wine
# gives no roles of the controls' window objects, so names only there); $2 names the
# box in a failure.
expect_accessible() {
  local found
  found=$(probe accessible Project1)
  [ "$found" = "Project1"$'\n'"  $1"$'\n'"  OK" ] || fail "$2 as a screen reader finds it: $found"
  [ "$(probe role Project1)" = 18 ] || fail "$2 is not a dialog to a screen reader: $(probe role Project1)"
}

# nginx marks its replies cacheable for a day, so that the Metoda 1 click after the
# server has stopped shows that the download service asks the server every time (an
# answer from its cache would say "Dziala").
start_server "$REPO_DIR/server" \
  's|try_files $uri =404;|try_files $uri =404; add_header Cache-Control "public, max-age=86400";|'
start_display
start_wine
# No proxy from a run that ended half-way through the proxy case below.
set_system_proxy || fail "the registry's proxy setting could not be cleared"
start_windows_program

# The window's outer frame, read from inside Windows.
rect=$(probe rect Form1)
[ "$rect" = "192,114,312,215" ] || fail "Form1's frame is $rect, not 192,114,312,215"
snap windows-form1

# Metoda 1, by Enter (Button1 has the focus when the window opens): "Dziala" and the
# served file beside the program; the box laid out by the program's rules with the
# font measured here, centred on the screen.
xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
probe wait Project1 30 >/dev/null || fail "no box after Enter on Form1"
[ "$(probe class Project1)" = TMessageForm ] || fail "Metoda 1 did not open the message box"
probe layout Project1 Dziala >"$WORK/layout.txt" ||
  fail "message box layout: $(cat "$WORK/layout.txt")"
snap windows-message-box
[ "$(probe enabled Form1)" = 0 ] || fail "Form1 takes input while the box is open"
expect_accessible Dziala "Metoda 1's box"
expect_box_text Dziala "message box copy"
close_box_with Return
[ "$(probe enabled Form1)" = 1 ] || fail "Form1 is still disabled after the box closed"
cmp -s "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" ||
  fail "metoda1.txt differs from the served file"

# Metoda 2: the first 14 bytes of the test file.
click_button 141 20
expect_accessible "$(head -c 14 "$REPO_DIR/server/testy/metoda2.txt")" "Metoda 2's box"
expect_box_text "$(head -c 14 "$REPO_DIR/server/testy/metoda2.txt")" "Metoda 2's copy"
close_box_with Escape

stop_server

# Metoda 2 with the server down: the system's stop box with the refused connection.
# Its text is read with WM_GETTEXT: wine's system message box copies nothing on
# Ctrl+C (Windows' does).
click_button 141 20
texts=$(probe texts Project1)
grep -qxF 'Static:Socket Error # 10061\r\nConnection refused.' <<<"$texts" ||
  fail "stop box texts: $texts"
snap windows-error-box
[ "$(probe enabled Form1)" = 0 ] || fail "Form1 takes input while the stop box is open"
close_box_with Return
# The program has the focus back: Form1 is the foreground and active window with the
# focus on "Metoda 2", so Enter alone runs it again.
[ "$(probe focus Form1)" = "1 1 Metoda 2" ] ||
  fail "after the stop box Form1 has not the focus: $(probe focus Form1)"
wait_x_focus Form1 || fail "after the stop box the X focus is on $(xdotool getwindowfocus getwindowname)"
xdotool key --clearmodifiers Return
probe wait Project1 30 >/dev/null || fail "Enter after the stop box ran no Metoda 2"
texts=$(probe texts Project1)
grep -qxF 'Static:Socket Error # 10061\r\nConnection refused.' <<<"$texts" ||
  fail "second stop box texts: $texts"
close_box_with Return
[ "$(probe focus Form1)" = "1 1 Metoda 2" ] ||
  fail "after the second stop box Form1 has not the focus: $(probe focus Form1)"

# Metoda 1 with the server down: "Nie dziala" although the first reply was cacheable
# for a day (nothing is answered from the cache), and the earlier file is intact.
# Its box is closed with Alt+F4 as the last key of this run: the window manager takes
# the F4 and closes the box, so wine sees Alt alone, and on a loaded machine its
# release can come when no window of the program has the X focus; wine's copy of the
# keys held in the program's thread then keeps Alt down, and the program rightly takes
# a later Enter for Alt+Enter and clicks nothing.
click_button 53 20
expect_box_text 'Nie dziala' "Metoda 1 without a server"
close_box_with alt+F4
cmp -s "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" ||
  fail "a failed Metoda 1 changed metoda1.txt"

# Alt+F4 on the window ends the program with exit status 0.
close_program

# A network where only the system's proxy reaches the test server (docs/answers.md;
# tests/e2e/test_proxy_only.sh explains the arrangement): the proxy is set in the
# Internet Settings, and nothing listens on 127.0.0.1:80. Metoda 1 says "Dziala"
# through the proxy; Metoda 2, which always connects straight to port 80, gets the
# refused connection.
start_hidden_server
start_proxy
set_system_proxy "127.0.0.1:$PROXY_PORT" || fail "the registry's proxy could not be set"
start_windows_program
click_button 53 20
expect_box_text Dziala "Metoda 1 through the system's proxy"
close_box_with Return
grep -q 'GET http://localhost/testy/metoda1.txt' "$PROXY_LOG" ||
  fail "the proxy did not carry Metoda 1: $(cat "$PROXY_LOG" 2>/dev/null)"
click_button 141 20
texts=$(probe texts Project1)
grep -qxF 'Static:Socket Error # 10061\r\nConnection refused.' <<<"$texts" ||
  fail "Metoda 2 beside the system's proxy: $texts"
close_box_with Return
if grep -q metoda2 "$PROXY_LOG"; then fail "Metoda 2 went through the proxy"; fi
close_program
set_system_proxy || fail "the registry's proxy setting could not be cleared"
stop_proxy_and_hidden_server

# Started to show maximised (as a shortcut set to "Maximized" does): the window opens
# maximised, over the whole 1024 x 768 screen.
(cd "$APP_DIR" && exec wine start /wait /max Project1.exe) >"$WORK/program.log" 2>&1 &
APP_PID=$!
PIDS+=("$APP_PID")
probe wait Form1 60 >/dev/null || fail "the maximised window Form1 did not appear"
IFS=, read -r x y w h < <(probe rect Form1)
[ "$x" -le 0 ] && [ "$y" -le 0 ] && [ "$w" -ge 1024 ] && [ "$h" -ge 740 ] ||
  fail "Form1 started maximised has the frame $x,$y,$w,$h"
WID=$(wait_window '^Form1$') || fail "no X window for the maximised Form1"
# Minimised and restored from the taskbar entry, it comes back maximised.
probe syscommand Form1 minimise || fail "Form1 could not be minimised"
wait_minimised || fail "the program did not minimise"
probe restore Project1 || fail "no taskbar window to restore"
probe wait Form1 20 >/dev/null || fail "Form1 did not show when the program was restored"
[ "$(probe state Form1)" = maximised ] || fail "restored Form1 is $(probe state Form1), not maximised"
# Restored by another route than the entry's menu (as the system's "undo minimise
# all" does, with ShowWindow on the taskbar window): Form1 comes back all the same.
probe syscommand Form1 minimise || fail "Form1 could not be minimised a second time"
wait_minimised || fail "the program did not minimise a second time"
probe show Project1 9 || fail "no taskbar window to show"
probe wait Form1 20 >/dev/null || fail "Form1 did not show when the taskbar window was restored"
[ "$(probe state Form1)" = maximised ] ||
  fail "Form1 restored by ShowWindow is $(probe state Form1), not maximised"
# WM_CLOSE to the taskbar window, what the system's "End task" sends to the window that
# the taskbar lists: the program ends in order, with exit status 0.
probe close Project1 || fail "no taskbar window to close"
timeout 20 tail --pid="$APP_PID" -f /dev/null || fail "the program did not end on WM_CLOSE"
status=0
wait "$APP_PID" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after WM_CLOSE to the taskbar window"

# Started to show minimised without activation (show command 7): the whole program
# is minimised to its taskbar entry and the window stays hidden; Restore on the
# entry shows it in its normal place and size.
(cd "$APP_DIR" && exec wine "$PROBE" launch 7 Project1.exe) >"$WORK/program.log" 2>&1 &
APP_PID=$!
PIDS+=("$APP_PID")
wait_minimised || fail "the program did not start minimised"
! probe wait Form1 1 >/dev/null || fail "Form1 is shown although the program started minimised"
probe restore Project1 || fail "no taskbar window to restore"
probe wait Form1 20 >/dev/null || fail "Form1 did not show when the program was restored"
[ "$(probe rect Form1)" = "192,114,312,215" ] || fail "restored Form1 is at $(probe rect Form1)"
WID=$(wait_window '^Form1$') || fail "no X window for the restored Form1"
close_program

# A start-up failure: the "Application Error" stop box, then exit status 1.
(cd "$WORK" && exec wine "${P1_STARTUP_FAILURE:-$BUILD/startup_failure.exe}") \
  >"$WORK/failure.log" 2>&1 &
failing=$!
PIDS+=("$failing")
probe wait "Application Error" 30 >/dev/null || fail "no Application Error box"
texts=$(probe texts "Application Error")
grep -qE '^Static:Exception EBrokenForm in module startup_failure\.exe at [0-9A-F]{'"${P1_ADDRESS_DIGITS:-16}"'}\.\\r\\nThe window could not be built\.\\r\\n$' <<<"$texts" ||
  fail "Application Error texts: $texts"
xdotool key --clearmodifiers Return
status=0
timeout 20 tail --pid="$failing" -f /dev/null || fail "the failed program did not end"
wait "$failing" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status after a start-up failure"

# The end of the session, with a box open: the program agrees without asking and
# ends with exit status 0.
start_windows_program
click_button 53 20
wine wineboot --end-session >"$WORK/wineboot.log" 2>&1 || true
timeout 20 tail --pid="$APP_PID" -f /dev/null || fail "the program did not end with the session"
status=0
wait "$APP_PID" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status at the end of the session"

# Code page 932: a program file named ソ.exe, whose name in that code page is the bytes
# 0x83 0x5C, the second equal to "\". Its title, the boxes' caption, is ソ, and
# Metoda 1 writes metoda1.txt beside it, not a file "ソmetoda1.txt" (what cutting the
# path at that byte would name). Wine takes the code page from the locale: ja_JP.UTF-8
# gives the program code page 932 and keeps the file names UTF-8 on Linux. The locale
# is generated into the test's own folder.
mkdir -p "$WORK/locale" "$WORK/jp"
localedef -i ja_JP -f UTF-8 "$WORK/locale/ja_JP.UTF-8" >"$WORK/localedef.log" 2>&1 ||
  fail "the locale ja_JP.UTF-8 could not be generated: $(tail -c 1000 "$WORK/localedef.log")"
in_japanese() { env LOCPATH="$WORK/locale" LC_ALL=ja_JP.UTF-8 "$@"; }
[ "$(in_japanese wine "$PROBE" codepage 2>>"$WORK/probe.err" | tr -d '\r')" = 932 ] ||
  fail "wine did not take code page 932 from the locale ja_JP.UTF-8"
start_server
cp "$BINARY" "$WORK/jp/ソ.exe"
(cd "$WORK/jp" && exec env LOCPATH="$WORK/locale" LC_ALL=ja_JP.UTF-8 wine ./ソ.exe) \
  >"$WORK/program.log" 2>&1 &
APP_PID=$!
PIDS+=("$APP_PID")
probe wait Form1 60 >/dev/null || fail "Form1 of ソ.exe did not appear"
WID=$(wait_window '^Form1$') || fail "no X window for Form1 of ソ.exe"
xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
in_japanese wine "$PROBE" wait ソ 30 >/dev/null 2>>"$WORK/probe.err" ||
  fail "no box captioned ソ after Metoda 1 of ソ.exe"
xdotool key --clearmodifiers Return
in_japanese wine "$PROBE" gone ソ 10 2>>"$WORK/probe.err" || fail "the box ソ did not close"
[ ! -e "$WORK/jp/ソmetoda1.txt" ] || fail "Metoda 1 of ソ.exe wrote ソmetoda1.txt"
cmp -s "$WORK/jp/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" ||
  fail "Metoda 1 of ソ.exe did not write metoda1.txt beside it: $(ls "$WORK/jp")"
close_program
stop_server

# A server that asks for credentials (401 with WWW-Authenticate: Basic, 407 with
# Proxy-Authenticate: Basic): "Nie dziala", and no window asks for them.
start_windows_program
for reply in "401 WWW-Authenticate" "407 Proxy-Authenticate"; do
  read -r code header <<<"$reply"
  start_server "$REPO_DIR/server" \
    "s|try_files \$uri =404;|add_header $header 'Basic realm=\"p1\"' always; return $code;|"
  click_button 53 20
  expect_box_text 'Nie dziala' "Metoda 1 against a $code"
  others=$(other_windows)
  [ -z "$others" ] || fail "a window besides Form1 and the box after a $code: $others"
  close_box_with Return
  stop_server
done
close_program

# A body without end at full speed (a sparse file of 1 TiB), with the program on a
# small volume (a 64 MiB tmpfs in this test's mount namespace): "Nie dziala" before the
# volume falls below its reserve (6.4 MiB), no temporary file left, and within 10 s of
# the box the server has no connection left; right after, the next press against the
# test file says "Dziala" with the whole file; closing Form1 after a give-up ends the
# program within 10 s with status 0.
if in_own_namespace mnt; then
  mkdir -p "$WORK/small" "$WORK/endless/testy"
  chmod 711 "$WORK"  # the server's workers read the body from below it
  mount -t tmpfs -o size=64m p1small "$WORK/small" || fail "no tmpfs for the small volume"
  truncate -s 1T "$WORK/endless/testy/metoda1.txt"
  start_server "$WORK/endless"
  start_windows_program "$WORK/small"
  # Well before the 60 s without progress: the service's cache file counts from its
  # first byte, also where wine names it only at the end of the download.
  click_at "$WID" 53 20
  probe wait Project1 30 >/dev/null || fail "no box within 30 s after Metoda 1 against a body without end"
  expect_box_text 'Nie dziala' "Metoda 1 against a body without end"
  free=$(df -B1 --output=avail "$WORK/small" | tail -1)
  [ "$free" -ge $((64 * 1024 * 1024 / 10)) ] || fail "the small volume fell to $free bytes free"
  for i in $(seq 100); do
    server_has_connection || break
    sleep 0.1
  done
  ! server_has_connection || fail "the server still has a connection 10 s after the box"
  [ -z "$(find "$APP_DIR" -name '.metoda1.txt.*')" ] || fail "a temporary file stayed: $(ls -a "$APP_DIR")"
  close_box_with Return
  stop_server
  start_server
  click_button 53 20
  expect_box_text Dziala "Metoda 1 right after a give-up"
  close_box_with Return
  cmp -s "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" ||
    fail "Metoda 1 right after a give-up did not write the test file"
  stop_server
  start_server "$WORK/endless"
  click_at "$WID" 53 20
  probe wait Project1 30 >/dev/null || fail "no box after a second body without end"
  close_box_with Return
  xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+F4
  timeout 10 tail --pid="$APP_PID" -f /dev/null || fail "the program did not end within 10 s"
  status=0
  wait "$APP_PID" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after a give-up"
  [ -z "$(find "$APP_DIR" -name '.metoda1.txt.*')" ] || fail "a temporary file stayed: $(ls -a "$APP_DIR")"
  stop_server
  umount -l "$WORK/small"
fi
echo "PASS"
