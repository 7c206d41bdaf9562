#!/usr/bin/env bash
# Checks that the Linux archive runs on the desktops people run, without Qt 6 or libcurl
# installed: unpacks it into minimal Debian 12 and Debian 13 roots that have only what a
# desktop always has, plus the system's proxy resolver (libproxy) and GNOME's settings
# schemas, and starts it there as an ordinary user in a GNOME session (settings through
# GSettings' keyfile back end), under Xvfb in a private network namespace. In each root:
# - the window starts and both buttons work with the test server on 127.0.0.1:80;
# - with the test server reachable only through a proxy on 127.0.0.1:3128, Metoda 1 goes
#   through the proxy that GNOME's settings name, set by hand and by a configuration
#   script, and Metoda 2 (never through a proxy) is refused; in Debian 13, whose
#   libproxy reads KDE's settings file itself, through KDE's manual proxy too;
# - with the resolver's library gone, Metoda 1 takes the environment's proxy (http_proxy)
#   and the look-up says on standard error that it found no resolver;
# - behind a proxy that asks for a Kerberos login (Negotiate; a KDC of the check's own,
#   tests/e2e/kerberos.sh), Metoda 1 gets through with the user's ticket, read by the
#   archive's Kerberos libraries with the root's /etc/krb5.conf from the default cache
#   and from the cache that KRB5CCNAME names, and answers "Nie dziala" without one.
# Needs root and the network (for the roots).
# Usage: scripts/check-linux-archive.sh [ARCHIVE]
#   (default: the newest out/Project1-*-linux-x86_64.tar.gz of scripts/package.sh)
#        scripts/check-linux-archive.sh --roots   (only makes the roots)
# The roots are made once with debootstrap and kept in build-archive-check/ (P1_CHECK_CACHE
# names another folder); P1_DEBIAN_MIRROR names another mirror.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

# Beyond debootstrap's minimal base: what every desktop has and the archive leaves out
# (scripts/bundle-linux-libs.sh): the X11 client libraries, OpenGL, D-Bus, fontconfig
# and a font. FreeType, libpng, expat and the X libraries' own come with these. And the
# services file of every installed system (netbase), where libproxy 0.4 finds the port
# of a configuration script's URL.
desktop_packages=(libx11-6 libx11-xcb1 libgl1 libegl1 libopengl0 libdbus-1-3 fontconfig fonts-dejavu-core netbase)
# The system's proxy resolver with what reads GNOME's settings and runs a configuration
# script, GNOME's schemas, and the resolver's own tool (for the desk's check by hand).
# libproxy 0.4 (Debian 12) has both in modules; 0.5 (Debian 13) in the library itself.
resolver_bookworm=(libproxy1v5 libproxy1-plugin-gsettings libproxy1-plugin-webkit libproxy-tools gsettings-desktop-schemas)
resolver_trixie=(libproxy1v5 libproxy-tools gsettings-desktop-schemas)
# Debian release: its suite and the name its root and messages go by.
roots=("bookworm debian12" "trixie debian13")

# install_in_root ROOT LOG PACKAGE...: installs the packages in the root, their log in
# LOG, whose end is shown when it fails.
install_in_root() {
  local root=$1 log=$2
  shift 2
  # No service that a package brings starts in the root (invoke-rc.d asks this first).
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  chroot "$root" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "$@" >"$log" 2>&1 ||
    { tail -n 20 "$log" >&2; exit 1; }
  chroot "$root" apt-get clean
}

# make_root SUITE NAME: the root $cache/NAME, made unless it is there with the packages
# asked for; a root of the same release with other packages gets the missing ones.
make_root() {
  local suite=$1 name=$2 root=$cache/$2
  local -n resolver=resolver_$suite
  local packages=("${desktop_packages[@]}" "${resolver[@]}")
  local want="$suite minbase ${packages[*]}"
  local have
  have=$(cat "$root/.p1-packages" 2>/dev/null || true)
  [ "$have" != "$want" ] || return 0
  if [ "${have%% *}" = "$suite" ]; then
    echo "Adding to the $name root: ${packages[*]}"
    install_in_root "$root" "$cache/$name-apt.log" "${packages[@]}"
    echo "$want" >"$root/.p1-packages"
    return 0
  fi
  bash "$repo/scripts/install-deps.sh" debootstrap
  echo "Making the $name root in $root"
  local start=$SECONDS new=$cache/$name.new
  rm -rf "$new" "$root"
  mkdir -p "$cache"
  debootstrap --variant=minbase "$suite" "$new" \
    "${P1_DEBIAN_MIRROR:-http://deb.debian.org/debian}" >"$cache/$name-debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/$name-debootstrap.log" >&2; exit 1; }
  echo "$name: debootstrap $((SECONDS - start)) s"
  install_in_root "$new" "$cache/$name-apt.log" "${packages[@]}"
  # The host names file that an installed system has (debootstrap writes none).
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$new/etc/hosts"
  echo "$want" >"$new/.p1-packages"
  mv "$new" "$root"
  echo "$name: the root, in all: $((SECONDS - start)) s"
}

source "$repo/tests/e2e/namespace.sh"
if ! in_own_namespace net; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -m -n true 2>/dev/null; then
    echo "SKIP: the archive check needs root and network namespaces"
    exit 77
  fi
  cache=${P1_CHECK_CACHE:-$repo/build-archive-check}
  if [ "${1:-}" = --roots ]; then
    for entry in "${roots[@]}"; do make_root $entry; done
    exit 0
  fi
  archive=${1:-$(ls -t "$repo"/out/Project1-*-linux-x86_64.tar.gz 2>/dev/null | head -n1)}
  [ -f "$archive" ] || { echo "no archive; make one with scripts/package.sh" >&2; exit 1; }
  archive=$(realpath "$archive")
  for entry in "${roots[@]}"; do make_root $entry; done
  export P1_CHECK_CACHE=$cache
  enter_namespaces mnt net -- bash "$0" "$archive"
fi

source "$repo/tests/e2e/lib.sh"
source "$repo/tests/e2e/kerberos.sh"
# A failed step leaves no unpacked archive, and no Kerberos file, in the kept roots.
IN_ROOT= KRB5_IN_ROOT=
trap 'cleanup; [ -z "$IN_ROOT" ] || rm -rf "$IN_ROOT"
  [ -z "$KRB5_IN_ROOT" ] || rm -f "$KRB5_IN_ROOT" "${KRB5_IN_ROOT%/etc/krb5.conf}/tmp/krb5cc_1000"' EXIT
command -v /usr/sbin/squid >/dev/null || fail "squid is not installed (scripts/install-deps.sh)"
command -v krb5kdc >/dev/null || fail "the KDC is not installed (scripts/install-deps.sh)"

# The proxy's only road to the test server, a configuration script that names the proxy
# on 127.0.0.3:80, and, for the first steps, the test server on 127.0.0.1:80 too.
start_hidden_server
start_proxy
serve_proxy_script
start_display
# The realm's names, here and in the roots, come from a hosts file of the check's own.
krb_hosts_file >"$WORK/hosts"
mount --bind "$WORK/hosts" /etc/hosts
start_kdc

# The user the program runs as in the roots: an id that neither this machine nor the
# roots give to anyone and that no process runs as (not 1000, the desktop user's id on
# most machines).
unused_id() {
  local id entry name
  for id in $(seq 59000 59999); do
    getent passwd "$id" >/dev/null || getent group "$id" >/dev/null && continue
    ps -e -o uid= | grep -qx " *$id" && continue
    for entry in "${roots[@]}"; do
      name=${entry#* }
      grep -q "^[^:]*:[^:]*:$id:" "$P1_CHECK_CACHE/$name/etc/passwd" "$P1_CHECK_CACHE/$name/etc/group" &&
        continue 2
    done
    echo "$id"
    return 0
  done
  fail "no unused user id in 59000-59999"
}
USER_ID=$(unused_id)

# Starts the archive's program in the root $ROOT as the user $USER_ID in a GNOME session, with
# the further variables $@; sets APP_PID and WID.
start_in_root() {
  env -i DISPLAY="$DISPLAY" HOME="$HOME_IN_ROOT" XDG_RUNTIME_DIR="${IN_ROOT#"$ROOT"}/run" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 DESKTOP_SESSION=gnome XDG_CURRENT_DESKTOP=GNOME \
    XDG_SESSION_DESKTOP=gnome GSETTINGS_BACKEND=keyfile "$@" \
    "$(command -v chroot)" --userspec=$USER_ID:$USER_ID "$ROOT" "${APP_DIR#"$ROOT"}/Project1" \
    >"$WORK/program.log" 2>&1 &
  APP_PID=$!
  PIDS+=("$APP_PID")
  WID=$(wait_window '^Form1$') || fail "$NAME: the window Form1 did not appear"
}

# Writes GNOME's proxy settings for the user: $1 holds the lines of [system/proxy] and
# of the groups after it, separated by ";".
gnome_settings() {
  local dir=$ROOT$HOME_IN_ROOT/.config/glib-2.0/settings
  mkdir -p "$dir"
  { echo "[system/proxy]"; tr ';' '\n' <<<"$1"; } >"$dir/keyfile"
  chown -R "$USER_ID:$USER_ID" "$ROOT$HOME_IN_ROOT/.config"
}

# Presses Metoda 1, expects "Dziala" through the proxy; $1 names the case.
metoda1_through_proxy() {
  local before
  before=$(wc -l <"$PROXY_LOG" 2>/dev/null || echo 0)
  rm -f "$APP_DIR/metoda1.txt"
  press_and_expect_box 53 Dziala "$NAME: message box after Metoda 1 ($1)"
  tail -n +"$((before + 1))" "$PROXY_LOG" | grep -q 'GET http://localhost/testy/metoda1.txt' ||
    fail "$NAME: the proxy did not carry Metoda 1 ($1)"
  cmp "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" || fail "$NAME: metoda1.txt differs ($1)"
}

# Behind the proxy that asks for a Kerberos login, with the ticket of alice (user 1000)
# in the cache $1 (a path in the root), kinit'ed or not ($2: ticket or none), Metoda 1
# says $3, and the proxy lets alice through when it says "Dziala"; $4 names the case.
metoda1_with_ticket() {
  local before users
  if [ "$2" = ticket ]; then
    KRB5_CONFIG=$KRB_CONF KRB5CCNAME=FILE:$ROOT$1 kinit alice <<<"$KRB_PASSWORD" >"$WORK/kinit.log" 2>&1 ||
      fail "kinit: $(cat "$WORK/kinit.log")"
    chown 1000:1000 "$ROOT$1"
  else
    rm -f "$ROOT$1"
  fi
  before=$(wc -l <"$PROXY_LOG" 2>/dev/null || echo 0)
  press_and_expect_box 53 "$3" "$NAME: message box after Metoda 1 ($4)"
  users=$(proxy_users_since "$before")
  if [ "$3" = Dziala ]; then
    [ "$users" = alice@KRB.TEST ] || fail "$NAME: the proxy logged '$users', not alice ($4)"
  else
    [ -z "$users" ] || fail "$NAME: the proxy let $users through ($4)"
  fi
}

manual="[system/proxy/http];host='127.0.0.1';port=$PROXY_PORT"
for entry in "${roots[@]}"; do
  read -r suite NAME <<<"$entry"
  ROOT=$P1_CHECK_CACHE/$NAME
  start=$SECONDS
  if chroot "$ROOT" ldconfig -p | grep -E 'libQt6|libcurl\.so'; then
    fail "$NAME: the root has Qt 6 or libcurl of its own"
  fi
  resolver=$(chroot "$ROOT" ldconfig -p | sed -n 's/^\tlibproxy\.so\.1 .* => //p' | head -n1)
  [ -n "$resolver" ] || fail "$NAME: the root has no libproxy"
  version=$(chroot "$ROOT" dpkg-query -W -f '${Version}' libproxy1v5)

  # The archive, unpacked as a user would into a folder of a user of its own.
  IN_ROOT=$(mktemp -d "$ROOT/tmp/p1-check.XXXXXX")
  tar -xzf "$BINARY" -C "$IN_ROOT"
  mkdir "$IN_ROOT/home" "$IN_ROOT/run"
  chmod 700 "$IN_ROOT/run"
  chown -R "$USER_ID:$USER_ID" "$IN_ROOT"
  HOME_IN_ROOT=${IN_ROOT#"$ROOT"}/home
  APP_DIR=$IN_ROOT/Project1
  mount -t proc proc "$ROOT/proc"
  mkdir -p "$ROOT/dev/shm"
  mount -t tmpfs tmpfs "$ROOT/dev/shm"

  # The window, and both buttons with the test server on 127.0.0.1:80.
  gnome_settings "mode='none'"
  start_server
  start_in_root
  grep -q "${APP_DIR#"$ROOT"}/lib/libQt6Core.so.6" "/proc/$APP_PID/maps" ||
    fail "$NAME: the program did not load Qt from its lib/ folder"
  press_and_expect_box 53 Dziala "$NAME: message box after Metoda 1"
  cmp "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" || fail "$NAME: metoda1.txt differs"
  press_and_expect_box 141 "$(head -c 14 "$REPO_DIR/server/testy/metoda2.txt")" \
    "$NAME: message box after Metoda 2"
  stop_server

  # Only the proxy reaches the test server; GNOME's settings name it, read anew at
  # every press.
  gnome_settings "mode='manual';ignore-hosts=@as [];$manual"
  metoda1_through_proxy "GNOME's manual proxy"
  gnome_settings "mode='auto';ignore-hosts=@as [];autoconfig-url='http://127.0.0.3/testy/proxy.pac'"
  metoda1_through_proxy "GNOME's configuration script"
  press_and_expect_box 141 $'Socket Error # 10061\r\nConnection refused.' \
    "$NAME: error box after Metoda 2"
  close_program

  if [ "$suite" = trixie ]; then
    # A KDE session: its settings file names the proxy, GNOME's one that takes no
    # connection.
    gnome_settings "mode='manual';ignore-hosts=@as [];[system/proxy/http];host='127.0.0.1';port=1"
    printf '[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1 %s\nNoProxyFor=\n' \
      "$PROXY_PORT" >"$ROOT$HOME_IN_ROOT/.config/kioslaverc"
    chown "$USER_ID:$USER_ID" "$ROOT$HOME_IN_ROOT/.config/kioslaverc"
    start_in_root XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasma \
      KDE_FULL_SESSION=true
    metoda1_through_proxy "KDE's manual proxy"
    close_program
  fi

  # Without the resolver's library: the environment's proxy, while GNOME's settings
  # name a proxy that takes no connection.
  touch "$WORK/empty"
  mount --bind "$WORK/empty" "$ROOT$resolver"
  gnome_settings "mode='manual';ignore-hosts=@as [];[system/proxy/http];host='127.0.0.1';port=1"
  start_in_root http_proxy="http://127.0.0.1:$PROXY_PORT"
  metoda1_through_proxy "no resolver, http_proxy"
  grep -q 'libproxy' "$WORK/program.log" ||
    fail "$NAME: the look-up did not say that the resolver could not be loaded"
  close_program
  umount "$ROOT$resolver"

  # A Kerberos proxy: the root's system files name the realm and its hosts, and the
  # archive's libraries read them and the user's ticket.
  KRB5_IN_ROOT=$ROOT/etc/krb5.conf
  [ ! -e "$KRB5_IN_ROOT" ] || fail "$NAME: the root has a /etc/krb5.conf of its own"
  krb_client_conf "$KRB5_IN_ROOT"
  chmod 644 "$KRB5_IN_ROOT"
  mount --bind "$WORK/hosts" "$ROOT/etc/hosts"
  stop_pid "$PROXY_PID"
  start_login_proxy
  gnome_settings "mode='manual';ignore-hosts=@as [];[system/proxy/http];host='$PROXY_NAME';port=$PROXY_PORT"
  start_in_root
  grep -q "${APP_DIR#"$ROOT"}/lib/libgssapi_krb5.so.2" "/proc/$APP_PID/maps" ||
    fail "$NAME: the program did not load the Kerberos libraries from its lib/ folder"
  metoda1_with_ticket /tmp/krb5cc_1000 ticket Dziala "the default ticket cache"
  metoda1_with_ticket /tmp/krb5cc_1000 none "Nie dziala" "no ticket"
  close_program
  start_in_root KRB5CCNAME="FILE:${IN_ROOT#"$ROOT"}/alice.cc"
  metoda1_with_ticket "${IN_ROOT#"$ROOT"}/alice.cc" ticket Dziala "KRB5CCNAME"
  close_program
  stop_pid "$PROXY_PID"
  PROXY_AUTH= PROXY_ENV=()
  start_proxy
  umount "$ROOT/etc/hosts"
  rm -f "$KRB5_IN_ROOT" "$ROOT/tmp/krb5cc_1000"
  KRB5_IN_ROOT=
  umount "$ROOT/dev/shm" "$ROOT/proc"
  rm -rf "$IN_ROOT"
  IN_ROOT=
  echo "$NAME (libproxy $version): the archive in the root: $((SECONDS - start)) s"
done
echo "PASS: $(basename "$BINARY") runs in Debian 12 and 13 roots without Qt 6 or libcurl; Metoda 1 follows the desktop's proxy settings through the system's libproxy, and the environment's without it, and logs on to a Kerberos proxy with the user's ticket"
