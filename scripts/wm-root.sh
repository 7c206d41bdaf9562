#!/usr/bin/env bash
# A Debian 13 root that holds the window managers of the GNOME and KDE desktops
# (mutter, KWin for X11), so that the end-to-end tests can run the program under
# them on a Debian 12 machine without installing either desktop on it. Only the
# window manager runs in the root; the X server, the program and the tools that
# look at the windows stay on the machine, and the window manager reaches the X
# server through its socket.
#
# The root is made once per machine and kept in a cache folder:
#   ${P1_WM_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/project1/wm-root}
# which the script makes with a marker file (.p1-wm-root) inside, and which holds
# the tree (fs/), its lock and its log (make.log). A folder that is there without
# the marker is refused and left as it is. About 900 MB; about 5 minutes to make.
# Usage (as root):
#   wm-root.sh make           makes the root unless it is there and complete
#   wm-root.sh ready          exits 0 when the root is there and complete
#   wm-root.sh run CMD...     runs CMD in the root as an unprivileged user (65534),
#                             with the caller's network namespace and DISPLAY, a
#                             HOME and XDG folders of its own on a tmpfs, in a mount
#                             and PID namespace of its own that end with it
#   wm-root.sh remove         removes the folder with all it holds
#   wm-root.sh path           prints the folder
set -euo pipefail

source "$(dirname "$0")/cache-folder.sh"

dir=${P1_WM_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/project1/wm-root}
marker=.p1-wm-root
fs=$dir/fs
mirror=${P1_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=trixie
# Written into the folder when the root is complete; a root of another recipe is
# made anew.
recipe=2
# kwin-style-breeze: KWin's own default frame (without it KWin frames nothing).
packages=(mutter kwin-x11 kwin-style-breeze dbus dbus-x11 fonts-dejavu-core)

die() {
  echo "wm-root: $*" >&2
  exit 1
}

complete() { [ "$(cat "$dir/recipe" 2>/dev/null)" = "$recipe" ] && [ -d "$fs" ]; }

# Runs CMD chrooted in TREE as root, with /proc, /dev and a /tmp of its own (for
# the package scripts while the root is made).
in_tree() {
  local tree=$1
  shift
  unshare --mount --propagation private --pid --fork --kill-child bash -c '
    set -e
    tree=$1; shift
    mount -t proc proc "$tree/proc"
    mount --rbind /dev "$tree/dev"
    mount -t tmpfs -o mode=1777 tmp "$tree/tmp"
    exec chroot "$tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"' in-tree "$tree" "$@"
}

make_root() {
  complete && return 0
  [ "$(id -u)" -eq 0 ] || die "making the root needs root"
  cache_folder_claim "$dir" "$marker" || die "refused"
  exec 9>"$dir/lock"
  flock 9
  complete && return 0
  command -v debootstrap >/dev/null ||
    die "debootstrap is missing (scripts/install-deps.sh debootstrap)"
  local log=$dir/make.log partial=$dir/fs.partial start=$SECONDS
  rm -f "$dir/recipe"
  rm -rf --one-file-system "$fs"
  if [ ! -e "$partial/.p1-bootstrapped" ]; then
    rm -rf --one-file-system "$partial"
    echo "wm-root: making a Debian 13 root in $fs (log: $log)"
    debootstrap --variant=minbase "$suite" "$partial" "$mirror" >"$log" 2>&1 ||
      die "debootstrap failed: $(tail -n 20 "$log")"
    touch "$partial/.p1-bootstrapped"
  fi
  printf 'deb %s %s main\n' "$mirror" "$suite" "$mirror" "$suite-updates" >"$partial/etc/apt/sources.list"
  printf 'deb http://deb.debian.org/debian-security %s-security main\n' "$suite" \
    >>"$partial/etc/apt/sources.list"
  # No service starts in the root when a package is installed.
  printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
  chmod 755 "$partial/usr/sbin/policy-rc.d"
  cp -L /etc/resolv.conf "$partial/etc/resolv.conf"
  echo "wm-root: installing ${packages[*]}"
  in_tree "$partial" bash -c "apt-get -q -o Dpkg::Use-Pty=0 update &&
    apt-get -q -o Dpkg::Use-Pty=0 -y upgrade &&
    apt-get -q -o Dpkg::Use-Pty=0 install -y --no-install-recommends ${packages[*]} &&
    apt-get clean" >>"$log" 2>&1 ||
    die "installing the window managers failed: $(tail -n 20 "$log")"
  rm -f "$partial/etc/resolv.conf" "$partial/.p1-bootstrapped"
  mv "$partial" "$fs"
  echo "$recipe" >"$dir/recipe"
  echo "wm-root: made in $((SECONDS - start)) s"
}

# The inside of run: the root's mounts, then CMD as user 65534 in the root.
run_inner() {
  mount -t proc proc "$fs/proc"
  mount --rbind /dev "$fs/dev"
  mount -t tmpfs -o mode=1777 tmp "$fs/tmp"
  if [ -d /tmp/.X11-unix ]; then
    mkdir -p "$fs/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$fs/tmp/.X11-unix"
  fi
  mkdir -p "$fs/tmp/home" "$fs/tmp/run"
  chown 65534:65534 "$fs/tmp/home" "$fs/tmp/run"
  chmod 700 "$fs/tmp/run"
  exec chroot --userspec=65534:65534 "$fs" /usr/bin/env -i PATH=/usr/bin:/bin \
    DISPLAY="${DISPLAY:-}" LANG=C.UTF-8 HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run \
    XDG_CONFIG_HOME=/tmp/home/.config XDG_CACHE_HOME=/tmp/home/.cache \
    XDG_DATA_HOME=/tmp/home/.local/share "$@"
}

case "${1:-}" in
  make) make_root ;;
  ready) complete ;;
  run)
    shift
    [ "$(id -u)" -eq 0 ] || die "entering the root needs root"
    complete || die "no complete root in $dir (wm-root.sh make)"
    # The mounts are made in the new mount namespace only, and end with it.
    exec unshare --mount --propagation private --pid --fork --kill-child \
      env fs="$fs" bash -c "set -euo pipefail; $(declare -f run_inner); run_inner \"\$@\"" \
      wm-root-run "$@"
    ;;
  remove)
    cache_folder_remove "$dir" "$marker" || die "refused"
    ;;
  path) echo "$dir" ;;
  *) die "usage: wm-root.sh make | ready | run CMD... | remove | path" ;;
esac
