#!/usr/bin/env bash
# The real program on a network where only the system's proxy reaches the test server:
# "Metoda 1" says "Dziala" through the proxy, "Metoda 2", which always connects
# straight to port 80, shows "Socket Error # 10061" / "Connection refused.". This is
# the central row of docs/answers.md's two-method table.
#
# The arrangement, all inside the test's private network namespace:
# - nginx serves the test files on 127.0.0.2:80 only. Nothing listens on 127.0.0.1:80,
#   which is where the program's URLs (http://localhost/testy/...) lead a direct
#   connection: the system's hosts file gives localhost as 127.0.0.1.
# - squid, the proxy, listens on 127.0.0.1:3128 and resolves names through a hosts
#   file of its own that gives localhost as 127.0.0.2, so the proxy, and only the
#   proxy, reaches the test server under the program's own URL.
# - The program runs with http_proxy naming the proxy (and no no_proxy): libcurl's
#   reading of the system's proxy settings on Linux. Its own HTTP client (Metoda 2)
#   consults no proxy setting at all.
# The proxy's log shows that Metoda 1 went through it and Metoda 2 did not.
source "$(dirname "$0")/lib.sh"

command -v /usr/sbin/squid >/dev/null || fail "squid is not installed (scripts/install-deps.sh)"
start_hidden_server
start_proxy
# The arrangement itself: nothing listens where a direct connection to localhost leads.
if (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null; then fail "something listens on 127.0.0.1:80"; fi
start_display
unset no_proxy NO_PROXY all_proxy ALL_PROXY
export http_proxy=http://127.0.0.1:$PROXY_PORT
start_program

press_and_expect_box 53 Dziala "message box after Metoda 1"
cmp "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" || fail "metoda1.txt differs"
grep -q 'GET http://localhost/testy/metoda1.txt' "$PROXY_LOG" ||
  fail "the proxy did not carry Metoda 1: $(cat "$PROXY_LOG" 2>/dev/null)"

press_and_expect_box 141 $'Socket Error # 10061\r\nConnection refused.' "error box after Metoda 2"
if grep -q 'metoda2' "$PROXY_LOG"; then fail "Metoda 2 went through the proxy"; fi

close_program
echo "PASS"
