#!/usr/bin/env bash
# Checks that the Linux archive runs on a desktop without Qt 6 or libcurl: unpacks it
# into a minimal Debian 12 root that has only what a desktop always has, starts it
# there under Xvfb in a private network namespace with the test server on
# 127.0.0.1:80, and presses both buttons. The root has no system proxy resolver
# (libproxy) either, which Metoda 1 then goes without, straight to the server. Needs root and the network (for the root).
# Usage: scripts/check-linux-archive.sh [ARCHIVE]
#   (default: the newest out/Project1-*-linux-x86_64.tar.gz of scripts/package.sh)
# The root is made once with debootstrap and kept in build-archive-check/ (P1_CHECK_CACHE
# names another folder); P1_DEBIAN_MIRROR names another mirror.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

# Beyond debootstrap's minimal base: what every desktop has and the archive leaves out
# (scripts/bundle-linux-libs.sh): the X11 client libraries, OpenGL, D-Bus, fontconfig
# and a font. FreeType, libpng, expat and the X libraries' own come with these.
desktop_packages=(libx11-6 libx11-xcb1 libgl1 libegl1 libopengl0 libdbus-1-3 fontconfig fonts-dejavu-core)

if [ -z "${P1_IN_NETNS:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -m -n true 2>/dev/null; then
    echo "SKIP: the archive check needs root and network namespaces"
    exit 77
  fi
  archive=${1:-$(ls -t "$repo"/out/Project1-*-linux-x86_64.tar.gz 2>/dev/null | head -n1)}
  [ -f "$archive" ] || { echo "no archive; make one with scripts/package.sh" >&2; exit 1; }
  archive=$(realpath "$archive")
  cache=${P1_CHECK_CACHE:-$repo/build-archive-check}
  root=$cache/debian12-root
  want="bookworm minbase ${desktop_packages[*]}"
  if [ "$(cat "$root/.p1-packages" 2>/dev/null)" != "$want" ]; then
    bash "$repo/scripts/install-deps.sh" debootstrap
    echo "Making a Debian 12 root in $root"
    start=$SECONDS
    rm -rf "$cache/root.new" "$root"
    mkdir -p "$cache"
    debootstrap --variant=minbase bookworm "$cache/root.new" \
      "${P1_DEBIAN_MIRROR:-http://deb.debian.org/debian}" >"$cache/debootstrap.log" 2>&1 ||
      { tail -n 20 "$cache/debootstrap.log" >&2; exit 1; }
    echo "debootstrap: $((SECONDS - start)) s"
    chroot "$cache/root.new" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -q --no-install-recommends "${desktop_packages[@]}" >"$cache/apt.log" 2>&1 ||
      { tail -n 20 "$cache/apt.log" >&2; exit 1; }
    chroot "$cache/root.new" apt-get clean
    # The host names file that an installed system has (debootstrap writes none).
    printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$cache/root.new/etc/hosts"
    echo "$want" >"$cache/root.new/.p1-packages"
    mv "$cache/root.new" "$root"
    echo "the root, in all: $((SECONDS - start)) s"
  fi
  exec env P1_IN_NETNS=1 P1_CHECK_ROOT="$root" unshare -m -n bash "$0" "$archive"
fi

source "$repo/tests/e2e/lib.sh"
ROOT=$P1_CHECK_ROOT
start=$SECONDS

if chroot "$ROOT" ldconfig -p | grep -E 'libQt6|libcurl|libproxy'; then
  fail "the root has Qt 6, libcurl or libproxy of its own"
fi

# The archive, unpacked as a user would into a folder of a user of its own.
IN_ROOT=$(mktemp -d "$ROOT/tmp/p1-check.XXXXXX")
trap 'cleanup; rm -rf "$IN_ROOT"' EXIT
tar -xzf "$BINARY" -C "$IN_ROOT"
mkdir "$IN_ROOT/home" "$IN_ROOT/run"
chmod 700 "$IN_ROOT/run"
chown -R 1000:1000 "$IN_ROOT"
mount -t proc proc "$ROOT/proc"
mkdir -p "$ROOT/dev/shm"
mount -t tmpfs tmpfs "$ROOT/dev/shm"

start_server
start_display

APP_DIR=$IN_ROOT/Project1
env -i DISPLAY="$DISPLAY" HOME="${IN_ROOT#"$ROOT"}/home" XDG_RUNTIME_DIR="${IN_ROOT#"$ROOT"}/run" \
  PATH=/usr/bin:/bin LANG=C.UTF-8 \
  "$(command -v chroot)" --userspec=1000:1000 "$ROOT" "${APP_DIR#"$ROOT"}/Project1" >"$WORK/program.log" 2>&1 &
APP_PID=$!
PIDS+=("$APP_PID")
WID=$(wait_window '^Form1$') || fail "the window Form1 did not appear"
grep -q "${APP_DIR#"$ROOT"}/lib/libQt6Core.so.6" "/proc/$APP_PID/maps" ||
  fail "the program did not load Qt from its lib/ folder"

click_at "$WID" 53 20
box=$(wait_window '^Project1$') || fail "no message box after Metoda 1"
copied=$(copy_box "$box")
[ "$copied" = "$(box_copy_text Project1 Dziala)" ] || fail "Metoda 1: $(printf %q "$copied")"
close_box "$box"
cmp "$APP_DIR/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" || fail "metoda1.txt differs"

click_at "$WID" 141 20
box=$(wait_window '^Project1$') || fail "no message box after Metoda 2"
copied=$(copy_box "$box")
expected=$(box_copy_text Project1 "$(head -c 14 "$REPO_DIR/server/testy/metoda2.txt")")
[ "$copied" = "$expected" ] || fail "Metoda 2: $(printf %q "$copied")"
close_box "$box"

close_program
echo "the archive in the root: $((SECONDS - start)) s"
echo "PASS: $(basename "$BINARY") runs in a Debian 12 root without Qt 6, libcurl or libproxy"
