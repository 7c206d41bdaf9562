#!/usr/bin/env bash
# scripts/install-deps.sh on a machine where the user's own nginx and squid run (their
# process ids in /run/nginx.pid and /run/squid.pid) and a missing package brings a
# service that its maintainer script enables and starts, as Debian's packages do:
# after the install that service has not started and is disabled (systemd and
# System V links), the user's nginx and squid still run, every service's links are
# as before, a policy-rc.d that was there is back with the same bytes, and the package
# is on the list of what the script installed.
# The machine is this one's root file system seen through an overlay whose writes go
# to a tmpfs, in private mount and network namespaces, with a private /run and an
# apt source that holds only the test's packages: the real script runs with the real
# dpkg, apt, invoke-rc.d and systemctl, and the machine itself is not changed.
# Needs root, and every package of install-deps.sh already installed (skipped, 77,
# otherwise).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/tests/e2e/namespace.sh"

if ! in_own_namespace mnt; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -m -n true 2>/dev/null; then
    echo "SKIP: needs root and mount and network namespaces"
    exit 77
  fi
  # Every package the script installs is there already, so that the one missing
  # package is the test's.
  if ! missing=$(setpriv --reuid=65534 --regid=65534 --clear-groups \
    bash "$repo/scripts/install-deps.sh" 2>&1); then
    echo "SKIP: install-deps.sh has packages to install first (as an unprivileged user it said: $missing)"
    exit 77
  fi
  enter_namespaces mnt net -- bash "$0" "$@"
fi

work=$(mktemp -d /tmp/p1-install-deps.XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  umount -R -l "$work" 2>/dev/null || true
  rmdir "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The machine: / through an overlay whose upper layer is on a tmpfs.
mount -t tmpfs p1-layers "$work"
mkdir -p "$work/upper" "$work/overlay" "$work/sys"
sys=$work/sys
mount -t overlay p1-system -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay" "$sys" ||
  { echo "SKIP: no overlay of the root file system here"; exit 77; }
for dir in /usr /var /etc; do
  if mountpoint -q "$dir"; then echo "SKIP: $dir is a file system of its own"; exit 77; fi
done
mount -t proc proc "$sys/proc"
mount --rbind /dev "$sys/dev"
mount -t tmpfs p1-run "$sys/run"
mount -t tmpfs p1-tmp "$sys/tmp"
mkdir -p "$sys$repo"
mount --bind "$repo" "$sys$repo"
in_sys() { chroot "$sys" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  XDG_CACHE_HOME=/p1-cache "$@"; }

# The test's packages, in an apt source of their own: p1-fixture-N brings the
# service p1-fixture-N, with a systemd unit and a System V script that notes each
# start, and a maintainer script that enables and starts it as debhelper's does.
make_package() {
  local name=$1 dir=$work/pkg/$1
  mkdir -p "$dir/DEBIAN" "$dir/etc/init.d" "$dir/lib/systemd/system"
  printf 'Package: %s\nVersion: 1.0\nArchitecture: all\nMaintainer: test <test@localhost>\nDescription: a service for the test\n' \
    "$name" >"$dir/DEBIAN/control"
  cat >"$dir/DEBIAN/postinst" <<POSTINST
#!/bin/sh
set -e
if [ "\$1" = configure ]; then
  deb-systemd-helper unmask $name.service >/dev/null || true
  deb-systemd-helper enable $name.service >/dev/null || true
  update-rc.d $name defaults >/dev/null
  invoke-rc.d $name start || exit 1
fi
POSTINST
  cat >"$dir/etc/init.d/$name" <<INIT
#!/bin/sh
### BEGIN INIT INFO
# Provides:          $name
# Required-Start:
# Required-Stop:
# Default-Start:     2 3 4 5
# Default-Stop:      0 1 6
# Short-Description: a service for the test
### END INIT INFO
echo "\$1" >>/var/lib/$name.started
INIT
  printf '[Unit]\nDescription=a service for the test\n[Service]\nExecStart=/bin/true\n[Install]\nWantedBy=multi-user.target\n' \
    >"$dir/lib/systemd/system/$name.service"
  chmod 755 "$dir/DEBIAN/postinst" "$dir/etc/init.d/$name"
  dpkg-deb --root-owner-group -b "$dir" "$sys/p1-repo/$name.deb" >/dev/null
  {
    dpkg-deb -f "$sys/p1-repo/$name.deb"
    echo "Filename: ./$name.deb"
    echo "Size: $(stat -c %s "$sys/p1-repo/$name.deb")"
    echo "SHA256: $(sha256sum <"$sys/p1-repo/$name.deb" | cut -d' ' -f1)"
    echo
  } >>"$sys/p1-repo/Packages"
}
mkdir -p "$sys/p1-repo"
rm -f "$sys/etc/apt/sources.list" "$sys"/etc/apt/sources.list.d/*
echo 'deb [trusted=yes] file:/p1-repo ./' >"$sys/etc/apt/sources.list"

# The machine is in runlevel 2, where invoke-rc.d starts what the runlevel's links
# start (the private /run has no utmp record of it for the real runlevel helper).
rm -f "$sys/usr/sbin/runlevel"
printf '#!/bin/sh\necho N 2\n' >"$sys/usr/sbin/runlevel"
chmod 755 "$sys/usr/sbin/runlevel"

# The user's own nginx and squid, running, named by their PID files.
for name in nginx squid; do
  bash -c "exec -a $name sleep 3600" &
  pids+=("$!")
  echo "$!" >"$sys/run/$name.pid"
done

# Every service's enablement as systemd and the System V links show it, but the test's.
links() {
  (cd "$sys/etc" && find systemd/system rc?.d -mindepth 1 2>/dev/null | grep -v p1-fixture | sort)
  for unit in nginx.service squid.service; do
    echo "$unit: $(in_sys systemctl is-enabled "$unit" 2>&1 || true)"
  done
}

# case | the policy-rc.d before the install ("none" for none)
cases=(
  "no policy-rc.d before|none"
  "the user's own policy-rc.d|#!/bin/sh
# the user's
exit 0"
)
n=0
for entry in "${cases[@]}"; do
  n=$((n + 1))
  name=${entry%%|*} policy=${entry#*|} package=p1-fixture-$n
  make_package "$package"
  rm -f "$sys/usr/sbin/policy-rc.d"
  [ "$policy" = none ] || { printf '%s\n' "$policy" >"$sys/usr/sbin/policy-rc.d"; chmod 755 "$sys/usr/sbin/policy-rc.d"; }
  before=$(links)
  in_sys bash "$repo/scripts/install-deps.sh" "$package" >"$work/install.log" 2>&1 ||
    fail "$name: install-deps.sh failed: $(tail -n 20 "$work/install.log")"

  in_sys dpkg-query -W -f='${Status}' "$package" | grep -q 'install ok installed' ||
    fail "$name: $package was not installed"
  [ ! -e "$sys/var/lib/$package.started" ] ||
    fail "$name: the service was run with: $(cat "$sys/var/lib/$package.started")"
  state=$(in_sys systemctl is-enabled "$package.service" 2>&1 || true)
  [ "$state" = disabled ] || fail "$name: the unit $package.service is $state"
  started=$(find "$sys"/etc/rc?.d -name "S*$package")
  [ -z "$started" ] || fail "$name: System V starts it: $started"
  for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || fail "$name: the user's process $pid was ended"
  done
  [ "$(links)" = "$before" ] || fail "$name: other services changed:"$'\n'"$(diff <(echo "$before") <(links))"
  if [ "$policy" = none ]; then
    [ ! -e "$sys/usr/sbin/policy-rc.d" ] || fail "$name: a policy-rc.d stayed: $(cat "$sys/usr/sbin/policy-rc.d")"
  else
    [ "$(cat "$sys/usr/sbin/policy-rc.d")" = "$policy" ] ||
      fail "$name: the policy-rc.d is now: $(cat "$sys/usr/sbin/policy-rc.d")"
  fi
  grep -qx "$package" "$sys/p1-cache/project1/installed-packages" ||
    fail "$name: $package is not on the list: $(cat "$sys/p1-cache/project1/installed-packages")"
done

# A package of another architecture is refused, and the machine keeps its
# architectures.
architectures=$(in_sys dpkg --print-foreign-architectures)
if in_sys bash "$repo/scripts/install-deps.sh" p1-fixture:i386 >"$work/install.log" 2>&1; then
  fail "another architecture: install-deps.sh installed p1-fixture:i386"
fi
grep -q "another architecture" "$work/install.log" ||
  fail "another architecture: install-deps.sh said: $(cat "$work/install.log")"
[ "$(in_sys dpkg --print-foreign-architectures)" = "$architectures" ] ||
  fail "another architecture: the architectures are now: $(in_sys dpkg --print-foreign-architectures)"
echo "PASS"
