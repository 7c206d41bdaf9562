#!/usr/bin/env bash
# The caller's home during the GUI and end-to-end groups: ctest runs them with HOME
# naming a stand-in folder (tests/CMakeLists.txt, fixture caller_home) and no XDG_*
# folders, as a user's shell would, and every test gives what it starts a home of its
# own. This script prepares the stand-in before them and checks after them that they
# left nothing new in it and changed nothing there.
#   caller_home.sh prepare DIR   a home with a user's settings, cache and data in it
#   caller_home.sh check DIR     fails, naming them, on files added, removed or changed
set -euo pipefail
action=$1 home=$2

# Every entry below the home with its type, and each file's digest.
listing() {
  (cd "$home" && find . -mindepth 1 -printf '%p %y\n' | sort &&
    find . -type f -exec sha256sum {} + | sort -k2)
}

case $action in
  prepare)
    rm -rf "$home"
    mkdir -p "$home/.config/dconf" "$home/.local/share/applications" "$home/.cache/fontconfig"
    echo "the user's own" >"$home/.config/dconf/user"
    echo "the user's own" >"$home/.local/share/applications/mimeapps.list"
    echo "the user's own" >"$home/.cache/fontconfig/CACHEDIR.TAG"
    listing >"$home.before"
    ;;
  check)
    if ! diff -u "$home.before" <(listing) >"$home.diff"; then
      echo "FAIL: the GUI and end-to-end tests changed the caller's home ($home):"
      grep '^[-+][^-+]' "$home.diff"
      exit 1
    fi
    echo "PASS: the caller's home is as it was"
    ;;
  *) echo "usage: $0 prepare|check DIR" >&2; exit 2 ;;
esac
