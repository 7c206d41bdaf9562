#!/usr/bin/env bash
# The real program on a network where only a proxy that asks who the user is (407)
# reaches the test server: a corporate network's proxy, offering Negotiate (Kerberos)
# and Basic. "Metoda 1" gets through with what the user already has, never a prompt:
# the user's Kerberos ticket, or the login that GNOME's proxy settings or http_proxy
# hold; without either it answers "Nie dziala" at once. curl with --proxy-negotiate is
# the reference for the ticket.
#
# The arrangement, all inside the test's private network and mount namespaces:
# - the proxy, the hidden test server and GNOME's settings as in test_proxy_only.sh
#   (lib.sh), the proxy asking for a login (kerberos.sh);
# - a real MIT KDC for the realm KRB.TEST with the user alice and the proxy's service
#   key (kerberos.sh); the program and kinit read the realm's configuration file of the
#   test (KRB5_CONFIG), and alice's ticket lives in a cache of the test (KRB5CCNAME);
# - the names kdc.krb.test and proxy.krb.test come from a hosts file of the test's own,
#   mounted on /etc/hosts in the test's mount namespace only.
if [ -z "${P1_IN_MNTNS:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "SKIP: end-to-end tests need root and mount and network namespaces"
    exit 77
  fi
  exec env P1_IN_MNTNS=1 unshare -m --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/kerberos.sh"

command -v /usr/sbin/squid >/dev/null || fail "squid is not installed (scripts/install-deps.sh)"
for tool in krb5kdc kdb5_util kadmin.local kinit kdestroy curl; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done
[ -n "$(ldconfig -p | grep 'libproxy\.so\.1 ')" ] ||
  fail "libproxy is not installed (scripts/install-deps.sh)"

krb_hosts_file >"$WORK/hosts"
mount --bind "$WORK/hosts" /etc/hosts
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
export XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/glib-2.0/settings" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export KRB5_CONFIG=$KRB_CONF KRB5CCNAME=FILE:$WORK/krb/alice.cc

start_kdc
start_hidden_server
start_login_proxy
start_display
unset no_proxy NO_PROXY all_proxy ALL_PROXY http_proxy HTTP_PROXY
unset GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION XDG_CURRENT_DESKTOP
export GSETTINGS_BACKEND=keyfile DESKTOP_SESSION=gnome

# alice's ticket: $1 is "ticket" (kinit) or "none" (the cache destroyed).
ticket() {
  if [ "$1" = ticket ]; then
    kinit alice <<<"$KRB_PASSWORD" >"$WORK/kinit.log" 2>&1 || fail "kinit: $(cat "$WORK/kinit.log")"
  else
    kdestroy -q 2>/dev/null || true
  fi
}

# The reference: curl answers the proxy's Negotiate with the ticket ($1: ticket or
# none) and gets the file, or gets 407 without one.
ticket ticket
code=$(curl -sS -o /dev/null -w '%{http_code}' --proxy-negotiate -U : \
  -x "http://$PROXY_NAME:$PROXY_PORT" http://localhost/testy/metoda1.txt || true)
[ "$code" = 200 ] || fail "curl --proxy-negotiate with a ticket: $code"
[ "$(proxy_users_since 0)" = alice@KRB.TEST ] || fail "squid did not log alice: $(cat "$PROXY_LOG")"
ticket none
code=$(curl -sS -o /dev/null -w '%{http_code}' --proxy-negotiate -U : \
  -x "http://$PROXY_NAME:$PROXY_PORT" http://localhost/testy/metoda1.txt || true)
[ "$code" = 407 ] || fail "curl --proxy-negotiate without a ticket: $code"

gnome_settings() {
  { echo "[system/proxy]"; tr ';' '\n' <<<"$1"; } >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
}

# Presses "Metoda 1" with alice's ticket or none ($2), expects the box $3 and, where
# it is "Dziala", the user $4 in the proxy's log; $1 names the case. The proxy is never
# sent a login before it asks.
metoda1_expect() {
  local name=$1 before users
  ticket "$2"
  before=$(wc -l <"$PROXY_LOG" 2>/dev/null || echo 0)
  rm -f "$APP_DIR/metoda1.txt"
  press_and_expect_box 53 "$3" "message box after Metoda 1 ($name)"
  proxy_asked_first_since "$before" ||
    fail "$name: the first request was not refused unasked: $(tail -n +"$((before + 1))" "$PROXY_LOG")"
  users=$(proxy_users_since "$before")
  if [ "$3" = Dziala ]; then
    [ "$users" = "$4" ] || fail "$name: the proxy logged the user '$users', not $4"
    cmp "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" || fail "$name: metoda1.txt differs"
  else
    [ -z "$users" ] || fail "$name: the proxy let $users through"
  fi
}

# GNOME's settings name the proxy, with or without a login; the program reads them anew
# at every press, and Kerberos' cache too.
proxy="[system/proxy/http];host='$PROXY_NAME';port=$PROXY_PORT"
login="$proxy;use-authentication=true;authentication-user='bob'"
# case | GNOME's settings | alice's ticket | Metoda 1 says | the proxy's user
cases=(
  "ticket|$proxy|ticket|Dziala|alice@KRB.TEST"
  "no ticket, no login|$proxy|none|Nie dziala|"
  "GNOME's login (Basic)|$login;authentication-password='$BASIC_PASSWORD'|none|Dziala|bob"
  "GNOME's login and a ticket|$login;authentication-password='$BASIC_PASSWORD'|ticket|Dziala|alice@KRB.TEST"
  "GNOME's wrong login|$login;authentication-password='wrong'|none|Nie dziala|"
)
start_program
for entry in "${cases[@]}"; do
  IFS='|' read -r name settings has says user <<<"$entry"
  gnome_settings "mode='manual';ignore-hosts=@as [];$settings"
  metoda1_expect "GNOME's proxy, $name" "$has" "$says" "$user"
done
close_program

# The environment names the proxy (the desktop none), with a login or without.
gnome_settings "mode='none'"
# case | http_proxy | alice's ticket | Metoda 1 says | the proxy's user
cases=(
  "ticket|http://$PROXY_NAME:$PROXY_PORT|ticket|Dziala|alice@KRB.TEST"
  "no ticket, no login|http://$PROXY_NAME:$PROXY_PORT|none|Nie dziala|"
  "login (Basic)|http://bob:$BASIC_PASSWORD@$PROXY_NAME:$PROXY_PORT|none|Dziala|bob"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name http_proxy has says user <<<"$entry"
  export http_proxy
  start_program
  metoda1_expect "http_proxy, $name" "$has" "$says" "$user"
  close_program
done
echo "PASS"
