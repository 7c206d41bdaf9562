#!/usr/bin/env bash
# Installs, as root on Debian 12, every package that building, running and testing
# the program needs, and the further packages named as arguments; packages already
# present are left alone.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxcb1-dev
  libcurl4-openssl-dev libgtest-dev
  # a font for the window and the boxes
  fonts-dejavu-core
  # tests: a real web server, a proxy, a virtual screen, a window manager and X
  # tools, network namespaces
  nginx-light squid xvfb openbox xdotool xclip x11-utils x11-xserver-utils wmctrl imagemagick
  iproute2 util-linux
  # tests: what a screen reader finds, through a session bus and the accessibility bus
  dbus-daemon libglib2.0-bin at-spi2-core python3-pyatspi
  # tests of the release scripts: signing fixture programs made with mingw-w64
  osslsigncode openssl g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix zip unzip
  # tests: the system's proxy resolver with its GNOME module, its configuration-script
  # runner and GNOME's proxy settings' schemas (the program loads it where present)
  libproxy1v5 libproxy1-plugin-gsettings libproxy1-plugin-webkit gsettings-desktop-schemas
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}. Run this script as root (or with sudo)." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# 32-bit packages (named "<package>:i386", such as the 32-bit wine the Windows suite
# runs the x86 program with) need Debian's i386 architecture beside the machine's own.
for p in "${missing[@]}"; do
  if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
done
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
# nginx-light starts a default server on port 80 when installed, and squid a proxy on
# port 3128; the tests start their own, in private network namespaces, and want
# neither running.
if command -v systemctl >/dev/null 2>&1; then
  systemctl stop nginx 2>/dev/null || true
  systemctl stop squid 2>/dev/null || true
fi
if [ -f /run/nginx.pid ]; then kill "$(cat /run/nginx.pid)" 2>/dev/null || true; fi
if [ -f /run/squid.pid ]; then kill "$(cat /run/squid.pid)" 2>/dev/null || true; fi
