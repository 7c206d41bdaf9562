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

PROXY_PORT=3128

# Waits up to 5 s until something accepts connections on $1:$2.
wait_for_listener() {
  local i
  for i in $(seq 50); do
    (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The test server, on 127.0.0.2:80 only.
start_hidden_server() {
  local prefix=$WORK/nginx
  mkdir -p "$prefix"
  sed -e "s|@PREFIX@|$prefix|g" -e "s|@LISTEN@|127.0.0.2:80|g" -e "s|@ROOT@|$REPO_DIR/server|g" \
    "$REPO_DIR/server/nginx.conf.in" >"$prefix/nginx.conf"
  /usr/sbin/nginx -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" &
  PIDS+=("$!")
  wait_for_listener 127.0.0.2 80 || fail "nginx did not start: $(cat "$prefix/error.log" 2>/dev/null)"
}

# The proxy on 127.0.0.1:$PROXY_PORT. It keeps nothing in a cache, so each run reaches
# the server. It drops root for an unprivileged user, which must reach its logs.
start_proxy() {
  local dir=$WORK/squid
  mkdir -p "$dir"
  chmod 711 "$WORK"
  chmod 777 "$dir"
  echo "127.0.0.2 localhost" >"$dir/hosts"
  cat >"$dir/squid.conf" <<EOF
http_port 127.0.0.1:$PROXY_PORT
pid_filename $dir/squid.pid
access_log stdio:$dir/access.log
cache_log $dir/cache.log
cache_store_log none
coredump_dir $dir
cache deny all
hosts_file $dir/hosts
dns_nameservers 127.0.0.1
shutdown_lifetime 0 seconds
acl loopback src 127.0.0.0/8
http_access allow loopback
http_access deny all
EOF
  /usr/sbin/squid -N -f "$dir/squid.conf" >"$dir/squid.out" 2>&1 &
  PIDS+=("$!")
  wait_for_listener 127.0.0.1 "$PROXY_PORT" ||
    fail "squid did not start: $(tail -n 20 "$dir/cache.log" "$dir/squid.out" 2>/dev/null)"
  PROXY_LOG=$dir/access.log
}

command -v /usr/sbin/squid >/dev/null || fail "squid is not installed (scripts/install-deps.sh)"
start_hidden_server
start_proxy
# The arrangement itself: a direct connection to the program's host is refused, and
# the proxy fetches the test file.
if (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null; then fail "something listens on 127.0.0.1:80"; fi
start_display
unset no_proxy NO_PROXY all_proxy ALL_PROXY
export http_proxy=http://127.0.0.1:$PROXY_PORT
start_program

click_at "$WID" 53 20
box=$(wait_window '^Project1$') || fail "no message box after Metoda 1"
copied=$(copy_box "$box")
[ "$copied" = "$(box_copy_text Project1 Dziala)" ] || fail "Metoda 1 box copy: $(printf %q "$copied")"
close_box "$box"
cmp "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" || fail "metoda1.txt differs"
grep -q 'GET http://localhost/testy/metoda1.txt' "$PROXY_LOG" ||
  fail "the proxy did not carry Metoda 1: $(cat "$PROXY_LOG" 2>/dev/null)"

click_at "$WID" 141 20
box=$(wait_window '^Project1$') || fail "no error box after Metoda 2"
copied=$(copy_box "$box")
expected=$(box_copy_text Project1 $'Socket Error # 10061\r\nConnection refused.')
[ "$copied" = "$expected" ] || fail "Metoda 2 box copy: $(printf %q "$copied")"
close_box "$box"
if grep -q 'metoda2' "$PROXY_LOG"; then fail "Metoda 2 went through the proxy"; fi

close_program
echo "PASS"
