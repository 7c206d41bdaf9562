#!/usr/bin/env bash
# The real program: "Metoda 2" shows the first 14 bytes of the test file; with the
# server stopped the error box shows the refused connection; both read back with Ctrl+C.
source "$(dirname "$0")/lib.sh"

start_server
start_display
start_program

press_and_expect_box 141 "$(head -c 14 "$REPO_DIR/server/testy/metoda2.txt")" \
  "message box after Metoda 2"

stop_server
press_and_expect_box 141 $'Socket Error # 10061\r\nConnection refused.' \
  "error box with the server stopped"

close_program
echo "PASS"
