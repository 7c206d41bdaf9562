# Shared steps of the end-to-end tests: each test runs the real program under Xvfb
# with a window manager, inside a private network namespace whose loopback carries
# the test server on 127.0.0.1:80. Sourced by tests/e2e/test_*.sh with the path of
# the Project1 binary as first argument.
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(cd "$E2E_DIR/../.." && pwd)
DIVIDER=---------------------------

source "$E2E_DIR/namespace.sh"

# Enter a private network namespace (needs root); skipped (77) where that is impossible.
if ! in_own_namespace net; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
    echo "SKIP: end-to-end tests need root and network namespaces"
    exit 77
  fi
  enter_namespaces net -- bash "$0" "$@"
fi
ip link set lo up

BINARY=${1:-}
# The work folder, in /tmp unless the caller names another parent in P1_WORK_PARENT
# (the window benchmark passes TMPDIR on); the servers' users must reach it.
WORK=$(mktemp -d "${P1_WORK_PARENT:-/tmp}/p1-e2e.XXXXXX")
PIDS=()

# A home of the test's own for everything it starts (the desktop's services, the window
# manager, wine): what they write goes to the work folder, never to the caller's home
# nor to the caller's session bus.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_CACHE_HOME=$WORK/home/.cache \
  XDG_DATA_HOME=$WORK/home/.local/share XDG_STATE_HOME=$WORK/home/.local/state \
  XDG_RUNTIME_DIR=$WORK/runtime
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$WORK/program.log" ]; then
    echo "--- the program's output:" >&2
    head -c 4000 "$WORK/program.log" >&2
  fi
  if [ -s "$WORK/probe.err" ]; then
    echo "--- the probe's errors (last lines):" >&2
    tail -n 20 "$WORK/probe.err" >&2
  fi
  exit 1
}

# Waits up to 5 s until something accepts connections on $1:$2 (default 127.0.0.1:80).
wait_for_listener() {
  local i
  for i in $(seq 50); do
    (exec 3<>"/dev/tcp/${1:-127.0.0.1}/${2:-80}") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Ends the process $1 that this script started and waits until it is gone.
stop_pid() {
  [ -n "${1:-}" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Starts nginx on $1 (address:port) serving the root $2 with the test server's
# configuration and the further sed expressions $3... applied to it, and waits until
# it answers; sets NGINX_PID (also added to PIDS) and NGINX_PREFIX, its folder.
start_nginx_on() {
  local listen=$1 root=$2
  shift 2
  local prefix
  prefix=$(mktemp -d "$WORK/nginx.XXXXXX")
  chmod 755 "$prefix"
  source "$REPO_DIR/server/nginx.sh"
  nginx_start "$REPO_DIR/server/nginx.conf.in" "$prefix" "$listen" "$root" "$@"
  PIDS+=("$NGINX_PID")
  NGINX_PREFIX=$prefix
  wait_for_listener "${listen%:*}" "${listen##*:}" ||
    fail "nginx did not start on $listen: $(cat "$prefix/error.log" 2>/dev/null)"
}

# Starts nginx on 127.0.0.1:80 serving server/testy (or the root $1, with the sed
# expressions $2... applied to the configuration); sets SERVER_PID and SERVER_PREFIX.
start_server() {
  start_nginx_on 127.0.0.1:80 "${1:-$REPO_DIR/server}" "${@:2}"
  SERVER_PID=$NGINX_PID
  SERVER_PREFIX=$NGINX_PREFIX
}

stop_server() {
  stop_pid "${SERVER_PID:-}"
  SERVER_PID=
}

PROXY_PORT=3128

# Serves on 127.0.0.3:80, as /testy/proxy.pac, a configuration script that names the
# proxy of start_proxy for the test server and goes straight to anything else.
serve_proxy_script() {
  mkdir -p "$WORK/pac/testy"
  cat >"$WORK/pac/testy/proxy.pac" <<EOF
function FindProxyForURL(url, host) {
  if (host == "localhost") return "PROXY 127.0.0.1:$PROXY_PORT";
  return "DIRECT";
}
EOF
  start_nginx_on 127.0.0.3:80 "$WORK/pac" \
    's|default_type text/plain;|default_type text/plain; types { application/x-ns-proxy-autoconfig pac; }|'
}

# The test server on 127.0.0.2:80 only, where no direct connection to localhost
# leads (see start_proxy); sets HIDDEN_PID.
start_hidden_server() {
  start_nginx_on 127.0.0.2:80 "$REPO_DIR/server"
  HIDDEN_PID=$NGINX_PID
}

# A proxy (squid) on 127.0.0.1:$PROXY_PORT that resolves localhost, through a hosts
# file of its own, to 127.0.0.2, where start_hidden_server serves the test files: with
# nothing on 127.0.0.1:80, only the proxy reaches the test server under the program's
# URLs. It keeps nothing in a cache, so each run reaches the server, and logs every
# request to $PROXY_LOG. It drops root for its own unprivileged user (PROXY_USER), who
# alone owns its folder. Where PROXY_AUTH holds squid's lines that define an acl "login"
# (auth_param ..., acl login proxy_auth ...), it serves only a client that logs in so,
# its helpers with the variables of the array PROXY_ENV. Sets PROXY_PID.
PROXY_USER=proxy
start_proxy() {
  local dir=$WORK/squid
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 711 "$WORK"
  chown "$PROXY_USER:" "$dir"
  chmod 700 "$dir"
  echo "127.0.0.2 localhost" >"$dir/hosts"
  cat >"$dir/squid.conf" <<EOF
http_port 127.0.0.1:$PROXY_PORT
cache_effective_user $PROXY_USER
pid_filename $dir/squid.pid
access_log stdio:$dir/access.log
cache_log $dir/cache.log
cache_store_log none
coredump_dir $dir
cache deny all
hosts_file $dir/hosts
dns_nameservers 127.0.0.1
shutdown_lifetime 0 seconds
${PROXY_AUTH:-}
acl loopback src 127.0.0.0/8
http_access allow loopback${PROXY_AUTH:+ login}
http_access deny all
EOF
  env ${PROXY_ENV[@]+"${PROXY_ENV[@]}"} /usr/sbin/squid -N -f "$dir/squid.conf" >"$dir/squid.out" 2>&1 &
  PROXY_PID=$!
  PIDS+=("$PROXY_PID")
  wait_for_listener 127.0.0.1 "$PROXY_PORT" ||
    fail "squid did not start: $(tail -n 20 "$dir/cache.log" "$dir/squid.out" 2>/dev/null)"
  PROXY_LOG=$dir/access.log
}

# Stops the proxy and the hidden server, and with them the connection the proxy keeps
# open to that server between requests.
stop_proxy_and_hidden_server() {
  stop_pid "${PROXY_PID:-}"
  stop_pid "${HIDDEN_PID:-}"
  PROXY_PID= HIDDEN_PID=
}

# Whether the test server on 127.0.0.1:80 still has an established connection.
server_has_connection() {
  ss -Htn state established '( src 127.0.0.1:80 )' | grep -q .
}

# Waits until the file $1 is there and not empty, for at most $2 tenths of a second;
# fails (returns 1) if it never is.
wait_for_file() {
  local i
  for i in $(seq "$2"); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  [ -s "$1" ]
}

# Starts Xvfb; exports DISPLAY. Without key repeat (-r): on a loaded machine a key
# held a moment too long would otherwise also press the next window's default button.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -r -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  PIDS+=("$!")
  wait_for_file "$WORK/display" 300 ||
    fail "Xvfb did not start within 30 s: $(head -c 2000 "$WORK/xvfb.log")"
  export DISPLAY=":$(head -n1 "$WORK/display")"
}

# Starts Xvfb and openbox; exports DISPLAY.
start_display() {
  start_xvfb
  local i
  # The first start on a fresh machine can be slow, and a window manager that gave up
  # at once is given a second try.
  local attempt wm
  for attempt in 1 2; do
    openbox --sm-disable >>"$WORK/openbox.log" 2>&1 &
    wm=$!
    PIDS+=("$wm")
    for i in $(seq 600); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
  done
  fail "openbox did not start: $(head -c 2000 "$WORK/openbox.log")"
}

# Copies the program, with the proxy look-up's helper beside it, into a folder of its
# own and starts it; sets APP_DIR, APP_PID, WID.
start_program() {
  APP_DIR=$WORK/app
  mkdir -p "$APP_DIR"
  cp "$BINARY" "$APP_DIR/Project1"
  cp "$(dirname "$BINARY")/proxy-lookup" "$APP_DIR/"
  "$APP_DIR/Project1" >"$WORK/program.log" 2>&1 &
  APP_PID=$!
  PIDS+=("$APP_PID")
  WID=$(wait_window '^Form1$') || fail "the window Form1 did not appear"
}

# The program's process (APP_PID) and every process under it: a program started
# through another, such as wine's start, draws its windows from a process of its own.
program_pids() {
  local pids=("$APP_PID") i=0 child
  while [ "$i" -lt "${#pids[@]}" ]; do
    for child in $(pgrep -P "${pids[$i]}"); do pids+=("$child"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}

# Prints the id of the first visible window of the program's processes (program_pids)
# whose name matches the pattern, and waits up to 60 s for one. By process id
# (_NET_WM_PID), not by name alone: a window manager's frame window can carry the
# program's title too. A search that fails (a window gone while it ran) is tried again.
wait_window() {
  local end=$((SECONDS + 60)) pid wid
  while [ "$SECONDS" -lt "$end" ]; do
    for pid in $(program_pids); do
      wid=$(xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1)
      if [ -n "$wid" ]; then
        echo "$wid"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Waits until no visible window of the program matches the pattern.
wait_no_window() {
  local i pid open
  for i in $(seq 100); do
    open=0
    for pid in $(program_pids); do
      xdotool search --all --onlyvisible --pid "$pid" --name "$1" >/dev/null 2>&1 && open=1
    done
    [ "$open" -eq 0 ] && return 0
    sleep 0.1
  done
  fail "a window named $1 is still open"
}

# Prints "x y width height" of window $1's outer frame: its client area plus the frame
# that the window manager put round it (xwininfo, since xdotool's own geometry counts a
# reparented window's offset twice).
outer_geometry() {
  local info x y w h left right top bottom
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  h=$(sed -n 's/^ *Height: *//p' <<<"$info")
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((x - ${left:-0})) $((y - ${top:-0})) $((w + ${left:-0} + ${right:-0})) $((h + ${top:-0} + ${bottom:-0}))"
}

# Checks that the box $1's frame is centred on the 1024 x 768 screen.
check_centred() {
  local x y w h i
  for i in $(seq 30); do
    read -r x y w h < <(outer_geometry "$1")
    [ "$x $y" = "$(((1024 - w) / 2)) $(((768 - h) / 2))" ] && return 0
    sleep 0.1
  done
  fail "box frame at $x $y (${w}x$h) is not centred on the screen"
}

# Clicks at client coordinates (x, y) of window $1.
click_at() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Presses Ctrl+C in the box $1 and prints what it put on the clipboard.
copy_box() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard
}

# The seven-line clipboard layout of a box with caption $1 and text $2.
box_copy_text() {
  printf '%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n' \
    "$DIVIDER" "$1" "$DIVIDER" "$2" "$DIVIDER" "OK   " "$DIVIDER"
}

# Closes the box $1 with Enter and waits until it has gone.
close_box() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool key Return
  wait_no_window '^Project1$'
}

# Presses the button at client x of Form1 ($1: 53 for Metoda 1, 141 for Metoda 2),
# waits for the box, checks its Ctrl+C copy against text $2 and closes it; $3 names
# the box in a failure.
press_and_expect_box() {
  local box copied
  click_at "$WID" "$1" 20
  box=$(wait_window '^Project1$') || fail "no $3"
  copied=$(copy_box "$box")
  [ "$copied" = "$(box_copy_text Project1 "$2")" ] || fail "$3 copy: $(printf %q "$copied")"
  close_box "$box"
}

# Closes the main window through the window manager (Alt+F4) and checks exit status 0.
close_program() {
  xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
  xdotool key alt+F4
  local status=0
  timeout 10 tail --pid="$APP_PID" -f /dev/null || fail "the program did not end after Alt+F4"
  wait "$APP_PID" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after closing the window"
}
