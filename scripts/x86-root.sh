#!/usr/bin/env bash
# A Debian 12 root in which the x86 program's tests run on a machine whose kernel runs
# no 32-bit programs (scripts/runs-32bit-programs.sh): 32-bit wine (wine32:i386) is
# installed in the root, and its 32-bit programs run through qemu-i386, Debian's
# user-mode emulator (from bookworm-backports: bookworm's own qemu 7.2 lacks the
# mapping flag that wine's loader uses, and each 32-bit wine process then takes a
# minute or more to start).
#
# The root is entered in its own user, mount, PID and network namespaces, and i386
# programs are registered to qemu-i386 in the binfmt_misc of that user namespace
# (Linux 6.7 and later give each user namespace its own). Nothing is registered or
# installed on the machine itself: it still runs no 32-bit programs afterwards, and
# its 64-bit wine is left as it was. Everything in the namespaces ends with them.
#
# The root is made once per machine and kept in a cache folder:
#   ${P1_X86_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/project1/x86-root}
# Usage (as root):
#   x86-root.sh usable      exits 0 when this machine can enter such a root
#   x86-root.sh prepare     where the root is needed and usable but not there yet,
#                           starts making it in the background (its log:
#                           ROOT.log), so that it overlaps a build; "make" later
#                           waits for it and reports its failure
#   x86-root.sh make        makes the root unless it is there and complete
#   x86-root.sh run CMD...  runs CMD in the root, in the current folder (which is seen
#                           at the same path inside), with no network but loopback
#   x86-root.sh remove      removes the root
#   x86-root.sh path        prints the root's folder
set -euo pipefail

root=${P1_X86_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/project1/x86-root}
mirror=${P1_DEBIAN_MIRROR:-http://deb.debian.org/debian}
# Written into the root when it is complete; a root with another recipe is made anew.
recipe=3
packages=(
  qemu-user-static/bookworm-backports
  wine wine64 wine32:i386 fonts-wine
  # what the Windows suite and end to end use beside wine (scripts/install-deps.sh)
  cmake nginx-light squid xvfb openbox xdotool xclip x11-utils wmctrl imagemagick
  iproute2 util-linux procps locales fonts-dejavu-core
)
# The i386 ELF programs, as Debian's qemu-user-static registers them.
i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

case "$root" in /* ) [ "$root" != / ] ;; *) false ;; esac ||
  { echo "x86-root: the root's folder must be an absolute path other than /" >&2; exit 1; }

die() {
  echo "x86-root: $*" >&2
  exit 1
}

complete() { [ "$(cat "$root/.p1-recipe" 2>/dev/null)" = "$recipe" ]; }

# enter [--net] CMD...: runs CMD in the root, in the current folder, in new user, mount
# and PID namespaces (and network, with --net). The user namespace maps the ids
# 0-65535 to themselves, so that the root's files keep their owners and its services
# can change to their own users; the map is written from here, while the first process
# inside waits on a pipe, and that process then starts itself anew to have root's
# powers in the namespace (inner).
enter() {
  local net=()
  if [ "${1:-}" = --net ]; then
    net=(--net)
    shift
  fi
  [ "$(id -u)" -eq 0 ] || die "entering the root needs root"
  local pipe
  pipe=$(mktemp -u /tmp/p1-x86-root.XXXXXX)
  mkfifo -m 600 "$pipe"
  # Held open for reading and writing, so that neither side's open waits for the
  # other (the first process may fail before it opens it).
  exec 8<>"$pipe"
  unshare --user --mount --propagation private --pid --fork --kill-child "${net[@]}" \
    env P1_X86_ROOT="$root" bash "$0" inner-wait "$pipe" "$PWD" "$@" 8>&- &
  local pid=$! i status=0
  for i in $(seq 200); do
    [ "$(readlink "/proc/$pid/ns/user")" = "$(readlink /proc/self/ns/user)" ] || break
    sleep 0.05
  done
  if echo '0 0 65536' >"/proc/$pid/uid_map" && echo '0 0 65536' >"/proc/$pid/gid_map"; then
    echo go >&8
  else
    kill "$pid" 2>/dev/null || true
    echo "x86-root: the user namespace's ids could not be mapped" >&2
  fi
  wait "$pid" || status=$?
  exec 8>&-
  rm -f "$pipe"
  return "$status"
}

# Inside the namespaces: the root's mounts, binfmt_misc with qemu-i386 when the root
# has it, then CMD in folder DIR.
inner() {
  local dir=$1
  shift
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs -o mode=1777 tmp "$root/tmp"
  mkdir -p "$root/run/binfmt" "$root$dir"
  mount --bind "$dir" "$root$dir"
  local qemu=$root/usr/bin/qemu-i386-static
  if [ -x "$qemu" ]; then
    mount -t binfmt_misc binfmt_misc "$root/run/binfmt" ||
      die "no binfmt_misc of this user namespace (it needs Linux 6.7 or later)"
    # O: the emulator gets the program open; P: it keeps argv[0]; F: it is opened now,
    # from this side of the chroot.
    printf ':qemu-i386:M::%s:%s:%s:OPF' "$i386_magic" "$i386_mask" "$qemu" \
      >"$root/run/binfmt/register"
  fi
  if ip link show lo >/dev/null 2>&1; then ip link set lo up 2>/dev/null || true; fi
  exec chroot "$root" /usr/bin/env -C "$dir" "$@"
}

# Made in ROOT.partial, step by step (a step that is done is not repeated after a
# failure), and moved into place when complete.
make_root() {
  complete && return 0
  [ "$(id -u)" -eq 0 ] || die "making the root needs root"
  mkdir -p "$(dirname "$root")"
  # One maker at a time: a second one waits for the first, then finds the root
  # complete or carries on where the first failed.
  exec 9>"$root.lock"
  flock 9
  complete && return 0
  command -v debootstrap >/dev/null || die "debootstrap is missing (scripts/install-deps.sh debootstrap)"
  local final=$root log=$root.log
  root=$root.partial
  rm -rf "$final"
  mkdir -p "$(dirname "$root")"
  if [ ! -e "$root/.p1-bootstrapped" ]; then
    rm -rf "$root"
    echo "x86-root: making a Debian 12 root in $final"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1 ||
      die "debootstrap failed: $(tail -n 20 "$log")"
    touch "$root/.p1-bootstrapped"
  fi
  printf 'deb %s %s main\n' "$mirror" bookworm "$mirror" bookworm-updates \
    "$mirror" bookworm-backports >"$root/etc/apt/sources.list"
  # No services start in the root when installed; names resolve to loopback.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  local apt='export DEBIAN_FRONTEND=noninteractive; apt-get -q -o Dpkg::Use-Pty=0'
  # In two steps: the emulator first, so that the i386 packages' scripts can run.
  echo "x86-root: installing qemu-user-static, then wine and the test tools"
  enter bash -c "$apt update && $apt install -y --no-install-recommends ${packages[0]}" \
    >>"$log" 2>&1 || die "installing qemu-user-static failed: $(tail -n 20 "$log")"
  enter bash -c "dpkg --add-architecture i386 && $apt update &&
    $apt install -y --no-install-recommends ${packages[*]:1} && apt-get clean" \
    >>"$log" 2>&1 || die "installing wine in the root failed: $(tail -n 20 "$log")"
  enter /usr/lib/wine/wine --version >>"$log" 2>&1 ||
    die "32-bit wine does not start in the root: $(tail -n 20 "$log")"
  rm "$root/.p1-bootstrapped"
  echo "$recipe" >"$root/.p1-recipe"
  mv "$root" "$final"
  root=$final
}

# Whether a user namespace of this kernel can have its own binfmt_misc (Linux 6.7 and
# later), as root.
usable() {
  [ "$(id -u)" -eq 0 ] || return 1
  unshare --user --map-root-user --mount bash -c \
    'd=$(mktemp -d) && mount -t binfmt_misc binfmt_misc "$d" && umount "$d"; s=$?; rmdir "$d"; exit $s' \
    2>/dev/null
}

case "${1:-}" in
  usable) usable ;;
  prepare)
    if ! complete && ! bash "$(dirname "$0")/runs-32bit-programs.sh" && usable; then
      bash "$(dirname "$0")/install-deps.sh" debootstrap
      mkdir -p "$(dirname "$root")"
      bash "$0" make </dev/null >"$root.prepare.log" 2>&1 &
    fi
    ;;
  make) make_root ;;
  run)
    shift
    complete || die "no complete root in $root (x86-root.sh make)"
    enter --net "$@"
    ;;
  remove) rm -rf "$root" "$root.partial" "$root.log" "$root.prepare.log" "$root.lock" ;;
  path) echo "$root" ;;
  inner-wait)
    read -r _ <"$2"
    exec bash "$0" inner "${@:3}"
    ;;
  inner)
    shift
    inner "$@"
    ;;
  *) die "usage: x86-root.sh make | run CMD... | remove | path" ;;
esac
