#!/usr/bin/env bash
# The real program on a network where only a proxy reaches the test server, with the
# proxy set each way a Linux user sets it: in the environment (http_proxy), or in the
# desktop's settings (GNOME's: a manual proxy, its exceptions, a configuration script),
# which "Metoda 1" asks the system's proxy resolver (libproxy) for. "Metoda 2", which
# always connects straight to port 80, shows "Socket Error # 10061" /
# "Connection refused.". This is the central row of docs/answers.md's two-method table.
#
# The arrangement, all inside the test's private network namespace:
# - nginx serves the test files on 127.0.0.2:80 only. Nothing listens on 127.0.0.1:80,
#   which is where the program's URLs (http://localhost/testy/...) lead a direct
#   connection: the system's hosts file gives localhost as 127.0.0.1.
# - squid, the proxy, listens on 127.0.0.1:3128 and resolves names through a hosts
#   file of its own that gives localhost as 127.0.0.2, so the proxy, and only the
#   proxy, reaches the test server under the program's own URL. Its log shows what
#   went through it.
# - A second nginx, on 127.0.0.3:80, serves the configuration script.
# - GNOME's settings come from GSettings' keyfile back end, reading a file of the
#   test's own ($XDG_CONFIG_HOME/glib-2.0/settings/keyfile), in a session that says it
#   is GNOME's (DESKTOP_SESSION=gnome): what makes the resolver read them. The program
#   asks the resolver anew on every "Metoda 1" click, so one run of the program goes
#   through a table of settings.
source "$(dirname "$0")/lib.sh"

command -v /usr/sbin/squid >/dev/null || fail "squid is not installed (scripts/install-deps.sh)"
[ -n "$(ldconfig -p | grep 'libproxy\.so\.1 ')" ] ||
  fail "libproxy is not installed (scripts/install-deps.sh)"
start_hidden_server
start_proxy
# The arrangement itself: nothing listens where a direct connection to localhost leads.
if (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null; then fail "something listens on 127.0.0.1:80"; fi

# The configuration script: the proxy for the test server, straight for anything else.
serve_proxy_script

start_display
unset no_proxy NO_PROXY all_proxy ALL_PROXY http_proxy HTTP_PROXY
unset GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION XDG_CURRENT_DESKTOP
export GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME=$WORK/config DESKTOP_SESSION=gnome
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"

# Writes GNOME's proxy settings: $1 holds the lines of the group [system/proxy] and of
# the groups after it, separated by ";".
gnome_settings() {
  { echo "[system/proxy]"; tr ';' '\n' <<<"$1"; } >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
}

# Presses "Metoda 1", expects the box $1, and checks whether the download went through
# the proxy ($2: yes or no); $3 names the case.
metoda1_expect() {
  local before
  before=$(wc -l <"$PROXY_LOG" 2>/dev/null || echo 0)
  rm -f "$APP_DIR/metoda1.txt"
  press_and_expect_box 53 "$1" "message box after Metoda 1 ($3)"
  local added
  added=$(tail -n +"$((before + 1))" "$PROXY_LOG" 2>/dev/null || true)
  if [ "$2" = yes ]; then
    grep -q 'GET http://localhost/testy/metoda1.txt' <<<"$added" ||
      fail "$3: the proxy did not carry Metoda 1: $(cat "$PROXY_LOG" 2>/dev/null)"
  elif [ -n "$added" ]; then
    fail "$3: Metoda 1 went through the proxy: $added"
  fi
  if [ "$1" = Dziala ]; then
    cmp "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" || fail "$3: metoda1.txt differs"
  fi
}

metoda2_refused() {
  press_and_expect_box 141 $'Socket Error # 10061\r\nConnection refused.' "error box after Metoda 2"
  if grep -q 'metoda2' "$PROXY_LOG"; then fail "Metoda 2 went through the proxy"; fi
}

# The environment names the proxy, and the desktop none.
gnome_settings "mode='none'"
export http_proxy=http://127.0.0.1:$PROXY_PORT
start_program
metoda1_expect Dziala yes "http_proxy, GNOME's mode 'none'"
metoda2_refused
close_program
unset http_proxy

# The desktop's settings alone.
manual="[system/proxy/http];host='127.0.0.1';port=$PROXY_PORT"
# case | GNOME's settings | Metoda 1 says | through the proxy
cases=(
  "manual proxy|mode='manual';ignore-hosts=@as [];$manual|Dziala|yes"
  # GNOME's default exceptions hold localhost: the test sets its own.
  "manual proxy, the server in ignore-hosts|mode='manual';ignore-hosts=['localhost'];$manual|Nie dziala|no"
  "configuration script|mode='auto';ignore-hosts=@as [];autoconfig-url='http://127.0.0.3/testy/proxy.pac'|Dziala|yes"
  "mode 'none'|mode='none'|Nie dziala|no"
)
start_program
for entry in "${cases[@]}"; do
  IFS='|' read -r name settings says through <<<"$entry"
  gnome_settings "$settings"
  metoda1_expect "$says" "$through" "$name"
done
metoda2_refused
close_program
echo "PASS"
