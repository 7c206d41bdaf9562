# A Kerberos realm of a test's own, and the proxy of lib.sh asking for a login in it.
# Sourced after lib.sh, inside the test's network namespace, by tests that have
# their own mount namespace and a hosts file of their own on /etc/hosts
# (krb_hosts_file): the names below are found there and nowhere else.
#
# - The realm KRB.TEST: an MIT KDC on kdc.krb.test:88 (127.0.0.1), its database,
#   configuration and logs in $WORK/krb; its configuration file for clients is
#   $KRB_CONF (written by krb_client_conf), which the test names in KRB5_CONFIG or
#   places where a system keeps it. The host's own Kerberos files are never read.
# - The user alice@KRB.TEST (password $KRB_PASSWORD), whose ticket a test gets with
#   kinit, and the proxy's service HTTP/proxy.krb.test, whose key squid's
#   negotiate_kerberos_auth reads from $WORK/krb/HTTP.keytab.
# - squid (start_proxy) on proxy.krb.test:$PROXY_PORT, asking for a login and offering
#   Negotiate (the Kerberos ticket), then Basic (the login bob / $BASIC_PASSWORD). Its
#   log names the user who came through.
set -euo pipefail

KRB_DIR=$WORK/krb
KRB_CONF=$KRB_DIR/krb5.conf
KRB_PASSWORD=alice-krb-pw
BASIC_PASSWORD=bob-basic-pw
PROXY_NAME=proxy.krb.test

# The lines of a hosts file where localhost and the realm's names lead to 127.0.0.1.
krb_hosts_file() {
  printf '127.0.0.1\tlocalhost\n127.0.0.1\tkdc.krb.test %s\n::1\tlocalhost\n' "$PROXY_NAME"
}

# Writes the realm's configuration for clients to $1 (default $KRB_CONF): names taken
# as they are given, no DNS look-ups.
krb_client_conf() {
  cat >"${1:-$KRB_CONF}" <<'EOF'
[libdefaults]
  default_realm = KRB.TEST
  dns_lookup_kdc = false
  dns_lookup_realm = false
  dns_canonicalize_hostname = false
  rdns = false
[realms]
  KRB.TEST = {
    kdc = kdc.krb.test:88
  }
[domain_realm]
  .krb.test = KRB.TEST
EOF
}

# Makes the realm's database with alice and the proxy's service, writes the service's
# keytab, and starts the KDC; sets KDC_PID.
start_kdc() {
  mkdir -p "$KRB_DIR"
  chmod 755 "$KRB_DIR"
  krb_client_conf
  cat >"$KRB_DIR/kdc.conf" <<EOF
[kdcdefaults]
  kdc_listen = 127.0.0.1:88
  kdc_tcp_listen = 127.0.0.1:88
[realms]
  KRB.TEST = {
    database_name = $KRB_DIR/principal
    key_stash_file = $KRB_DIR/stash
    acl_file = $KRB_DIR/kadm5.acl
  }
[logging]
  kdc = FILE:$KRB_DIR/kdc.log
  admin_server = FILE:$KRB_DIR/kadmin.log
  default = FILE:$KRB_DIR/krb5.log
EOF
  local kdc_env=(env KRB5_CONFIG="$KRB_CONF" KRB5_KDC_PROFILE="$KRB_DIR/kdc.conf")
  "${kdc_env[@]}" kdb5_util -r KRB.TEST create -s -P master-pw >"$KRB_DIR/setup.log" 2>&1 ||
    fail "kdb5_util: $(cat "$KRB_DIR/setup.log")"
  local query
  for query in "addprinc -pw $KRB_PASSWORD alice" "addprinc -randkey HTTP/$PROXY_NAME" \
    "ktadd -k $KRB_DIR/HTTP.keytab HTTP/$PROXY_NAME"; do
    "${kdc_env[@]}" kadmin.local -r KRB.TEST -q "$query" >>"$KRB_DIR/setup.log" 2>&1 ||
      fail "kadmin.local $query: $(cat "$KRB_DIR/setup.log")"
  done
  # squid's helper runs as squid's own user.
  chmod 644 "$KRB_DIR/HTTP.keytab"
  "${kdc_env[@]}" krb5kdc -n -r KRB.TEST >"$KRB_DIR/krb5kdc.out" 2>&1 &
  KDC_PID=$!
  PIDS+=("$KDC_PID")
  wait_for_listener 127.0.0.1 88 ||
    fail "the KDC did not start: $(cat "$KRB_DIR/krb5kdc.out" "$KRB_DIR/kdc.log" 2>/dev/null)"
}

# Starts squid (lib.sh's start_proxy) asking for a login: Negotiate with the proxy's
# service key, then Basic with bob's password. Its helpers keep no replay cache on disk.
start_login_proxy() {
  printf 'bob:%s\n' "$(openssl passwd -1 "$BASIC_PASSWORD")" >"$KRB_DIR/basic.passwd"
  chmod 644 "$KRB_DIR/basic.passwd"
  PROXY_AUTH="auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth -s HTTP/$PROXY_NAME@KRB.TEST
auth_param negotiate children 2 startup=1 idle=1
auth_param basic program /usr/lib/squid/basic_ncsa_auth $KRB_DIR/basic.passwd
auth_param basic children 2 startup=1 idle=1
auth_param basic realm proxy
acl login proxy_auth REQUIRED"
  PROXY_ENV=(KRB5_CONFIG="$KRB_CONF" KRB5_KTNAME="FILE:$KRB_DIR/HTTP.keytab"
    KRB5RCACHETYPE=none)
  start_proxy
}

# The user (squid's log's eighth field) of the requests for metoda1.txt that the proxy
# let through in the lines of its log after the first $1, one a line.
proxy_users_since() {
  tail -n +"$(($1 + 1))" "$PROXY_LOG" 2>/dev/null |
    awk '$7 == "http://localhost/testy/metoda1.txt" && $4 !~ /\/407$/ { print $8 }'
}

# Whether the first request for metoda1.txt in the proxy's log lines after the first $1
# came without credentials (refused with 407 and no user): nothing is sent before the
# proxy asks.
proxy_asked_first_since() {
  tail -n +"$(($1 + 1))" "$PROXY_LOG" 2>/dev/null |
    awk '$7 == "http://localhost/testy/metoda1.txt" { print $4, $8; exit }' |
    grep -q '/407 -$'
}
