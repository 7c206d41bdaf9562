#!/usr/bin/env bash
# The real program: caption and geometry of the window, "Metoda 1" against the test
# server gives "Dziala" and writes metoda1.txt beside the program, Alt+F4 ends it with 0.
source "$(dirname "$0")/lib.sh"

start_server
start_display
start_program

# Outer frame at (192, 114), 312 x 215: the client area plus the window manager's frame.
outer=$(outer_geometry "$WID")
[ "$outer" = "192 114 312 215" ] || fail "outer geometry is $outer, not 192 114 312 215"

click_at "$WID" 53 20
box=$(wait_window '^Project1$') || fail "no message box after Metoda 1"
check_centred "$box"
copied=$(copy_box "$box")
[ "$copied" = "$(box_copy_text Project1 Dziala)" ] || fail "message box copy: $(printf %q "$copied")"
close_box "$box"
cmp "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" || fail "metoda1.txt differs"

close_program
echo "PASS"
