#!/usr/bin/env bash
# A Debian 12 root in which the x86 program's tests run: 32-bit wine (wine32:i386) is
# installed in the root, never on the machine itself (there it would take over the
# machine's wine command). Where the kernel runs 32-bit programs
# (scripts/runs-32bit-programs.sh) they run natively in the root; where it runs none,
# through qemu-i386, Debian's user-mode emulator (from bookworm-backports: bookworm's
# own qemu 7.2 lacks the mapping flag that wine's loader uses, and each 32-bit wine
# process then takes a minute or more to start), registered for i386 programs in the
# binfmt_misc of the root's own user namespace (Linux 6.7 and later give each user
# namespace its own).
#
# The root is entered in its own user, mount, PID, IPC and UTS namespaces (and network,
# for the tests), and confined: its user namespace maps its ids 0-65535 to a range that
# nothing on the machine uses (from 0x70000000 up, clear of /etc/subuid, /etc/subgid,
# users and groups; scripts/x86-root-ids.py), in which the root's files are owned, so
# that its root is nobody to the machine's files; the folder it runs in (the only one
# of the machine's it sees) is mounted id-mapped, so that it owns there what the
# machine's root owns; the machine's file system is detached (pivot_root), /sys is
# read-only and /dev holds only null, zero, full, random, urandom, tty, its own pts and
# ptmx, and shm. Everything in the namespaces ends with them.
#
# The root takes Debian's security suite and is brought up to date when its last
# upgrade is more than a week old. It is made once per machine in a folder of its own:
#   ${P1_X86_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/project1/x86-root}
# which holds the marker .p1-x86-root, the lock, the logs (make.log, prepare.log) and
# the root itself (tree). The script makes and removes only a folder with its marker
# (or absent): a P1_X86_ROOT naming another existing folder is refused.
# Usage (as root):
#   x86-root.sh usable      exits 0 when this machine can enter such a root, or says why not
#   x86-root.sh prepare     where the root is usable but not there yet, starts making it
#                           in the background (its log: prepare.log), so that it overlaps
#                           a build; it ends with the process that called prepare (when
#                           that ends, fails or is interrupted); "make" later waits for
#                           it, or carries on where it stopped
#   x86-root.sh make        makes the root unless it is there and complete; upgrades it
#                           when its last upgrade is more than a week old
#   x86-root.sh run CMD...  runs CMD in the root, in the current folder (which is seen
#                           at the same path inside), with no network but loopback
#   x86-root.sh remove      removes the root's folder
#   x86-root.sh path        prints the root's folder
set -euo pipefail

scripts=$(cd "$(dirname "$0")" && pwd)
top=${P1_X86_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/project1/x86-root}
tree=$top/tree
mirror=${P1_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security_mirror=${P1_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
marker=.p1-x86-root
# The system's python (a user's own python first on PATH may take seconds to start).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
ids_py=("$python" "$scripts/x86-root-ids.py")
# Written into the folder when the root is complete; a root with another recipe is
# made anew.
recipe=4
packages=(
  qemu-user-static/bookworm-backports
  wine wine64 wine32:i386 fonts-wine
  # what the Windows suite and end to end use beside wine (scripts/install-deps.sh)
  cmake nginx-light squid xvfb openbox xdotool xclip x11-utils wmctrl imagemagick
  iproute2 util-linux mount procps locales fonts-dejavu-core
)
# The i386 ELF programs, as Debian's qemu-user-static registers them.
i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

die() {
  echo "x86-root: $*" >&2
  exit 1
}

# shellcheck source=cache-folder.sh
. "$scripts/cache-folder.sh"
case "$top" in /?*) ;; *) die "the root's folder must be an absolute path other than / (P1_X86_ROOT=$top)" ;; esac

complete() { [ "$(cat "$top/recipe" 2>/dev/null)" = "$recipe" ] && [ -d "$tree" ]; }

# A root of this script's earlier layouts (the root itself in the folder, its recipe
# file at the top) counts as the script's own too, and is made anew.
earlier_layout() {
  [ -d "$top" ] && [ ! -L "$top" ] && [ -f "$top/.p1-recipe" ] && [ ! -f "$top/$marker" ]
}

# Whether the folder is absent or one this script made.
ours() { earlier_layout || cache_folder_check "$top" "$marker" 2>/dev/null; }

refuse_unless_ours() {
  earlier_layout || cache_folder_check "$top" "$marker" || die "refused (P1_X86_ROOT names the folder)"
}

# Makes the folder with its marker.
claim() {
  refuse_unless_ours
  if earlier_layout; then rm -rf --one-file-system "$top"; fi
  cache_folder_claim "$top" "$marker" || die "refused"
}

# Whether this kernel runs 32-bit x86 programs itself.
native() { bash "$scripts/runs-32bit-programs.sh"; }

base() { cat "$top/ids"; }

# enter [--net] CMD...: runs CMD in the root, in the current folder, in new user, mount,
# PID, IPC and UTS namespaces (and network, with --net). The first process inside waits
# on a pipe while the user namespace's ids are mapped and the root is mounted at /mnt
# in its mount namespace from here; it then becomes the namespace's root (nobody to the
# machine's files from then on) and makes the root's own mounts (inner), and waits
# again while the current folder is mounted id-mapped into the root from here (only
# the machine's root can make such a mount).
enter() {
  local net=()
  if [ "${1:-}" = --net ]; then
    net=(--net)
    shift
  fi
  [ "$(id -u)" -eq 0 ] || die "entering the root needs root"
  local ids emulate=1
  ids=$(base)
  "${ids_py[@]}" is-free "$ids" ||
    die "the root's ids ($ids-$((ids + 65535))) are now used on this machine" \
      "(/etc/subuid, /etc/subgid, users or groups): make it anew (x86-root.sh remove, make)"
  if native; then emulate=0; fi
  local pipes
  pipes=$(mktemp -d /tmp/p1-x86-root.XXXXXX)
  mkfifo -m 600 "$pipes/go" "$pipes/ready"
  # Held open for reading and writing on both sides, so that no open or read waits
  # for a side that has gone; the first process inside reads go and writes ready.
  exec 7<>"$pipes/ready" 8<>"$pipes/go"
  rm -rf "$pipes"
  local code
  code="$(declare -p i386_magic i386_mask); $(declare -f die inner); inner \"\$@\""
  # shellcheck disable=SC2016
  unshare --user --keep-caps --mount --propagation private --pid --fork --kill-child \
    --ipc --uts "${net[@]}" env P1_X86_EMULATE=$emulate bash -c \
    'read -r -t 60 _ <&8 && exec setpriv --reuid=0 --regid=0 --clear-groups bash -c "$@"' \
    p1-x86-root "$code" inner "$PWD" "${net[@]}" -- "$@" <&0 &
  local pid=$! status=0 ready=
  for _ in $(seq 200); do
    [ "$(readlink "/proc/$pid/ns/user")" = "$(readlink /proc/self/ns/user)" ] || break
    sleep 0.05
  done
  if echo "0 $ids 65536" >"/proc/$pid/uid_map" && echo "0 $ids 65536" >"/proc/$pid/gid_map" &&
    "${ids_py[@]}" bind "$pid" "$tree" /mnt; then
    echo go >&8
    while kill -0 "$pid" 2>/dev/null; do
      if read -r -t 1 ready <&7; then break; fi
    done
    if [ "$ready" = ready ] &&
      "${ids_py[@]}" bind "$pid" "$PWD" "/mnt$PWD" idmap; then
      echo go >&8
    else
      kill "$pid" 2>/dev/null || true
    fi
  else
    kill "$pid" 2>/dev/null || true
    echo "x86-root: the root's namespaces could not be set up" >&2
  fi
  wait "$pid" || status=$?
  exec 7>&- 8>&-
  return "$status"
}

# Inside the namespaces, as their root, with the root at /mnt: the root's mounts,
# binfmt_misc with qemu-i386 where the kernel runs no 32-bit programs, the current folder
# (bound from outside), the machine's file system detached, then CMD in folder DIR.
inner() {
  local dir=$1 own_net=0
  shift
  if [ "$1" = --net ]; then
    own_net=1
    shift
  fi
  shift  # --
  cd /mnt
  mount -t proc -o nosuid,nodev,noexec proc proc
  mount -t tmpfs -o mode=755,nosuid,size=1m dev dev
  local d
  for d in null zero full random urandom tty; do
    touch "dev/$d"
    mount --bind "/dev/$d" "dev/$d"
  done
  mkdir dev/pts dev/shm
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620,nosuid,noexec devpts dev/pts
  ln -s pts/ptmx dev/ptmx
  ln -s /proc/self/fd dev/fd
  mount -t tmpfs -o mode=1777,nosuid,nodev shm dev/shm
  # A sysfs of the network namespace, read-only; none while the root is being made (it
  # shares the machine's network for its downloads, and needs no /sys).
  if [ "$own_net" = 1 ]; then mount -t sysfs -o ro,nosuid,nodev,noexec sysfs sys; fi
  mount -t tmpfs -o mode=1777,nosuid,nodev tmp tmp
  mkdir -p run/binfmt "/mnt$dir"
  if [ -x usr/bin/qemu-i386-static ] && [ "${P1_X86_EMULATE:-1}" = 1 ]; then
    mount -t binfmt_misc binfmt_misc run/binfmt ||
      die "no binfmt_misc of this user namespace (it needs Linux 6.7 or later)"
    # O: the emulator gets the program open; P: it keeps argv[0]; F: it is opened now,
    # from this side of pivot_root.
    printf ':qemu-i386:M::%s:%s:%s:OPF' "$i386_magic" "$i386_mask" /mnt/usr/bin/qemu-i386-static \
      >run/binfmt/register
  fi
  if ip link show lo >/dev/null 2>&1; then ip link set lo up 2>/dev/null || true; fi
  echo ready >&7
  read -r -t 60 _ <&8
  exec 7>&- 8>&-
  pivot_root . .
  umount -l .
  cd /
  exec /usr/bin/env -C "$dir" "$@"
}

# Brings the root up to date from its suites (security included), when its last
# upgrade is more than a week old or it was never upgraded. A failure (no network) is
# said and the root kept as it is.
upgrade() {
  [ -z "$(find "$top/upgraded" -mtime -7 2>/dev/null)" ] || return 0
  local apt='export DEBIAN_FRONTEND=noninteractive; apt-get -q -o Dpkg::Use-Pty=0'
  echo "x86-root: bringing the root up to date (its log: $top/make.log)"
  if enter bash -c "$apt update && $apt -y dist-upgrade && apt-get clean" >>"$top/make.log" 2>&1; then
    touch "$top/upgraded"
  else
    echo "x86-root: the root could not be brought up to date; it is used as it is:" \
      "$(tail -n 5 "$top/make.log")" >&2
  fi
}

# Made step by step (a step that is done is not repeated after a failure); complete
# when the recipe is written.
make_root() {
  [ "$(id -u)" -eq 0 ] || die "making the root needs root"
  claim
  # One maker at a time: a second one waits for the first, then finds the root
  # complete or carries on where the first stopped.
  exec 9>"$top/lock"
  flock 9
  if complete; then
    upgrade
    return 0
  fi
  command -v debootstrap >/dev/null || die "debootstrap is missing (scripts/install-deps.sh debootstrap)"
  local log=$top/make.log
  rm -f "$top/recipe"
  if [ ! -e "$top/bootstrapped" ]; then
    rm -rf "$tree"
    if ! [ -e "$top/ids" ] || ! "${ids_py[@]}" is-free "$(base)"; then
      "${ids_py[@]}" free >"$top/ids"
    fi
    echo "x86-root: making a Debian 12 root in $tree (ids from $(base))"
    debootstrap --variant=minbase bookworm "$tree" "$mirror" >"$log" 2>&1 ||
      die "debootstrap failed: $(tail -n 20 "$log")"
    # Its files owned in the root's range of ids; the device nodes made in it are
    # never used (the root gets its own /dev).
    find "$tree/dev" -mindepth 1 -delete
    "${ids_py[@]}" shift "$tree" "$(base)"
    touch "$top/bootstrapped"
  fi
  printf 'deb %s %s main\n' "$mirror" bookworm "$mirror" bookworm-updates \
    "$mirror" bookworm-backports "$security_mirror" bookworm-security \
    >"$tree/etc/apt/sources.list"
  # No services start in the root when installed; names resolve to loopback.
  printf '#!/bin/sh\nexit 101\n' >"$tree/usr/sbin/policy-rc.d"
  chmod 755 "$tree/usr/sbin/policy-rc.d"
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$tree/etc/hosts"
  cp -L /etc/resolv.conf "$tree/etc/resolv.conf"
  local apt='export DEBIAN_FRONTEND=noninteractive; apt-get -q -o Dpkg::Use-Pty=0'
  # In two steps: the emulator first, so that the i386 packages' scripts can run.
  echo "x86-root: installing qemu-user-static, then wine and the test tools"
  enter bash -c "$apt update && $apt -y dist-upgrade &&
    $apt install -y --no-install-recommends ${packages[0]}" \
    >>"$log" 2>&1 || die "installing qemu-user-static failed: $(tail -n 20 "$log")"
  enter bash -c "dpkg --add-architecture i386 && $apt update &&
    $apt install -y --no-install-recommends ${packages[*]:1} && apt-get clean" \
    >>"$log" 2>&1 || die "installing wine in the root failed: $(tail -n 20 "$log")"
  enter /usr/lib/wine/wine --version >>"$log" 2>&1 ||
    die "32-bit wine does not start in the root: $(tail -n 20 "$log")"
  touch "$top/upgraded"
  rm "$top/bootstrapped"
  echo "$recipe" >"$top/recipe"
}

# Whether this machine can enter the root (as root; where the kernel runs no 32-bit
# programs, with a binfmt_misc of the root's user namespace, Linux 6.7 and later), and
# mount the current folder id-mapped; says why not on standard error.
usable() {
  [ "$(id -u)" -eq 0 ] || { echo "x86-root: entering the root needs root" >&2; return 1; }
  command -v "$python" >/dev/null || { echo "x86-root: python3 is missing" >&2; return 1; }
  if ! native && ! unshare --user --map-root-user --mount bash -c \
    'd=$(mktemp -d) && mount -t binfmt_misc binfmt_misc "$d" && umount "$d"; s=$?; rmdir "$d"; exit $s' \
    2>/dev/null; then
    echo "x86-root: this kernel runs no 32-bit programs and gives a user namespace no" \
      "binfmt_misc of its own for their emulator (Linux 6.7 and later do)" >&2
    return 1
  fi
  local pid status=0
  unshare --user sleep 10 &
  pid=$!
  for _ in $(seq 200); do
    [ "$(readlink "/proc/$pid/ns/user")" = "$(readlink /proc/self/ns/user)" ] || break
    sleep 0.05
  done
  local ids
  ids=$("${ids_py[@]}" free)
  echo "0 $ids 65536" >"/proc/$pid/uid_map" && echo "0 $ids 65536" >"/proc/$pid/gid_map" &&
    "${ids_py[@]}" can-bind "$pid" "$PWD" || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return "$status"
}

case "${1:-}" in
  usable) usable ;;
  prepare)
    # The caller's process: the maker ends when it does.
    owner=$PPID
    if ours && ! complete && usable 2>/dev/null; then
      bash "$scripts/install-deps.sh" debootstrap
      claim
      # In a session of its own, killed as a whole (debootstrap, apt and the namespaces
      # with them) by its watcher once the owner has gone.
      setsid bash "$0" make-for "$owner" </dev/null >"$top/prepare.log" 2>&1 &
    fi
    ;;
  make-for)
    (
      # until the owner has ended (gone, or a zombie not yet reaped)
      while read -r _ _ state _ <"/proc/$2/stat" 2>/dev/null && [ "$state" != Z ]; do
        sleep 1
      done
      kill -TERM 0
    ) &
    watcher=$!
    make_root
    kill "$watcher"
    ;;
  make) make_root ;;
  run)
    shift
    complete || die "no complete root in $top (x86-root.sh make)"
    enter --net "$@"
    ;;
  remove)
    refuse_unless_ours
    if [ -f "$top/lock" ]; then
      # not while it is being made
      exec 9<"$top/lock"
      flock -n 9 || { echo "x86-root: waiting for the root being made to end"; flock 9; }
    fi
    if earlier_layout; then rm -rf --one-file-system "$top"; else cache_folder_remove "$top" "$marker" || die "refused"; fi
    ;;
  path) echo "$top" ;;
  *) die "usage: x86-root.sh usable | prepare | make | run CMD... | remove | path" ;;
esac
