#!/usr/bin/env bash
# The real program: "Metoda 2" shows the first 14 bytes of the test file; with the
# server stopped the error box shows the refused connection; both read back with Ctrl+C.
source "$(dirname "$0")/lib.sh"

start_server
start_display
start_program

click_at "$WID" 141 20
box=$(wait_window '^Project1$') || fail "no message box after Metoda 2"
copied=$(copy_box "$box")
expected=$(box_copy_text Project1 "$(head -c 14 "$REPO_DIR/server/testy/metoda2.txt")")
[ "$copied" = "$expected" ] || fail "message box copy: $(printf %q "$copied")"
close_box "$box"

stop_server
click_at "$WID" 141 20
box=$(wait_window '^Project1$') || fail "no error box with the server stopped"
copied=$(copy_box "$box")
expected=$(box_copy_text Project1 $'Socket Error # 10061\r\nConnection refused.')
[ "$copied" = "$expected" ] || fail "error box copy: $(printf %q "$copied")"
close_box "$box"

close_program
echo "PASS"
