#!/usr/bin/env bash
# Installs, as root on Debian 12, the packages that are missing of those that building,
# running and testing the program need, and the further packages named as arguments.
#   scripts/install-deps.sh [PACKAGE...]         everything the tests need (scripts/test.sh)
#   scripts/install-deps.sh --run [PACKAGE...]   only building and running the program,
#                                                with its local test server (scripts/run.sh)
# Packages already present are left alone, and so is the rest of the machine:
# - no service starts while the packages install: a policy-rc.d that refuses every
#   start and stop stands in /usr/sbin for the install's duration (invoke-rc.d and
#   deb-systemd-invoke, which packages start and stop their services with, ask it), and
#   the one that was there, if any, is put back afterwards;
# - a service that a package installed here brought is disabled afterwards, so that it
#   does not start at the next boot either (the tests start their own nginx and squid,
#   in private network namespaces); services that were there before are neither
#   stopped nor changed;
# - each package installed here, with the packages it pulled in, is added to the list
#   ${XDG_CACHE_HOME:-$HOME/.cache}/project1/installed-packages, from which the README
#   ("Test it") removes them.
set -euo pipefail

# Building the program and running it, with the local test server (nginx) that
# scripts/run.sh starts for a build that points at this machine.
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxcb1-dev
  libcurl4-openssl-dev
  # a font for the window and the boxes
  fonts-dejavu-core
  # the system's proxy resolver with its GNOME module, its configuration-script runner
  # and GNOME's proxy settings' schemas (the program loads it where present)
  libproxy1v5 libproxy1-plugin-gsettings libproxy1-plugin-webkit gsettings-desktop-schemas
  nginx-light
)
test_packages=(
  clang-format libgtest-dev
  # tests: a proxy, a virtual screen, a window manager and X tools, network namespaces
  squid xvfb openbox xdotool xclip x11-utils x11-xserver-utils wmctrl imagemagick iproute2
  util-linux
  # tests: what a screen reader finds, through a session bus and the accessibility bus
  dbus-daemon libglib2.0-bin at-spi2-core python3-pyatspi
  # tests of the release scripts: signing fixture programs made with mingw-w64
  osslsigncode openssl g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix zip unzip
  # tests: a Kerberos realm (a KDC, its database tool, kinit) for a proxy that asks for
  # the user's ticket, each test running its own KDC in a private network namespace,
  # and curl, the reference client that logs on with the ticket
  krb5-kdc krb5-admin-server krb5-user curl
)
if [ "${1:-}" = --run ]; then
  shift
  packages=("${run_packages[@]}" "$@")
else
  packages=("${run_packages[@]}" "${test_packages[@]}" "$@")
fi

# No package of another architecture ("<package>:i386"): that would add the
# architecture to this machine. The 32-bit wine lives in a root of its own
# (scripts/x86-root.sh).
for p in "${packages[@]}"; do
  if [[ "$p" == *:* ]]; then
    echo "install-deps.sh: $p is a package of another architecture; this script" \
      "installs none on this machine (the 32-bit wine is in scripts/x86-root.sh's root)" >&2
    exit 1
  fi
done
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

record=${XDG_CACHE_HOME:-$HOME/.cache}/project1/installed-packages
policy=/usr/sbin/policy-rc.d
saved=$policy.project1-saved
marker="# project1 scripts/install-deps.sh: no service starts or stops while it installs"

# One install at a time puts its policy-rc.d in place and takes it away.
mkdir -p /run/lock
exec 9>/run/lock/project1-install-deps.lock
flock 9

# Puts back the policy-rc.d that was there before (also one that an interrupted run
# left aside), or removes this script's own; a policy-rc.d of someone else's stays.
ours() { grep -qxF "$marker" "$policy" 2>/dev/null; }
restore_policy() {
  if ours || ! { [ -e "$policy" ] || [ -L "$policy" ]; }; then
    if [ -e "$saved" ] || [ -L "$saved" ]; then
      mv -f "$saved" "$policy"
    else
      rm -f "$policy"
    fi
  fi
}
restore_policy
if [ -e "$saved" ] || [ -L "$saved" ]; then
  echo "$saved is left from an earlier run beside another $policy: compare them, keep one, and run this again." >&2
  exit 1
fi
trap restore_policy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
if [ -e "$policy" ] || [ -L "$policy" ]; then
  mv "$policy" "$saved"
fi
printf '#!/bin/sh\n%s\nexit 101\n' "$marker" >"$policy"
chmod 755 "$policy"

installed() {
  dpkg-query -W -f='${db:Status-Status} ${binary:Package}\n' | sed -n 's/^installed //p' | sort
}
before=$(installed)
status=0
apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}" || status=$?
new=$(comm -13 <(echo "$before") <(installed))
restore_policy
trap - EXIT

# The services of the packages installed here: disabled, as they were before these
# packages came; and the packages added to the list.
if [ -n "$new" ]; then
  # shellcheck disable=SC2086 # one package a word
  files=$(dpkg-query -L $new 2>/dev/null || true)
  for unit in $(sed -En 's#^(/usr)?/lib/systemd/system/([^/@]+\.(service|socket|timer|path))$#\2#p' <<<"$files" | sort -u); do
    if command -v systemctl >/dev/null; then
      systemctl disable --quiet "$unit" || echo "Could not disable $unit" >&2
    else
      deb-systemd-helper disable "$unit" || echo "Could not disable $unit" >&2
    fi
  done
  for script in $(sed -n 's#^/etc/init\.d/\([^/]*\)$#\1#p' <<<"$files" | sort -u); do
    update-rc.d "$script" disable >/dev/null 2>&1 || echo "Could not disable /etc/init.d/$script" >&2
  done
  mkdir -p "$(dirname "$record")"
  { cat "$record" 2>/dev/null || true; echo "$new"; } | sort -u >"$record.new"
  mv "$record.new" "$record"
  echo "Installed $(wc -l <<<"$new") packages, listed in $record (README, \"Test it\", removes them)."
fi
exit "$status"
