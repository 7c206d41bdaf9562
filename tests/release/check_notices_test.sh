#!/usr/bin/env bash
# scripts/write-notices.sh and scripts/check-notices.sh on small release folders: the
# notices written for libraries of this machine pass the check, and the check fails,
# naming the part, when a licence text, a library's line or a common licence is
# missing, for a Linux and for a Windows folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() { # expect pass|fail WHAT FOLDER [text the failure names]
  local want=$1 what=$2 dir=$3 named=${4:-} got log
  if log=$(bash "$repo/scripts/check-notices.sh" "$dir" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$want" ] || { [ -n "$named" ] && ! grep -qF "$named" <<<"$log"; }; then
    echo "FAIL: $what: expected $want${named:+ naming $named}, got $got: $log"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

# A Linux folder with two libraries of this machine, as bundle-linux-libs.sh copies them.
linux=$work/linux/Project1
mkdir -p "$linux/lib" "$linux/plugins/platforms"
touch "$linux/Project1"
cp "$repo/LICENSE" "$linux/LICENSE.txt"
curl_lib=$(ldconfig -p | sed -n 's/.*libcurl\.so\.4 (libc6,x86-64) => //p' | head -n1)
z_lib=$(ldconfig -p | sed -n 's/.*libz\.so\.1 (libc6,x86-64) => //p' | head -n1)
cp "$curl_lib" "$linux/lib/libcurl.so.4"
cp "$z_lib" "$linux/plugins/platforms/libz-stand-in.so"
bash "$repo/scripts/write-notices.sh" linux "$linux" \
  "lib/libcurl.so.4=$curl_lib" "plugins/platforms/libz-stand-in.so=$z_lib"
expect pass "notices written from the packages" "$linux"

cp -a "$linux" "$work/no-text"
rm "$work/no-text/licenses/curl.txt"
expect fail "a library's licence text removed" "$work/no-text" "no licence text licenses/curl.txt for lib/libcurl.so.4"

cp -a "$linux" "$work/new-lib"
cp "$curl_lib" "$work/new-lib/lib/libextra.so.1"
expect fail "a library the notices do not name" "$work/new-lib" "does not name lib/libextra.so.1"

cp -a "$linux" "$work/no-common"
rm -f "$work/no-common"/licenses/common/*
expect fail "a common licence removed" "$work/no-common" "which licenses/common/ lacks"

cp -a "$linux" "$work/no-licence"
rm "$work/no-licence/LICENSE.txt"
expect fail "Project1's own licence removed" "$work/no-licence" "no MIT LICENSE.txt"

# A Windows folder: the notices must name each runtime part linked in.
windows=$work/windows/Project1
mkdir -p "$windows"
touch "$windows/Project1.exe"
cp "$repo/LICENSE" "$windows/LICENSE.txt"
bash "$repo/scripts/write-notices.sh" windows "$windows" \
  "mingw-w64-crt=$curl_lib" "libwinpthread=$curl_lib" "libgcc=$z_lib"
expect fail "a Windows runtime part not named" "$windows" "does not name libstdc++"

# Complete, with Windows line ends as package.sh writes them.
bash "$repo/scripts/write-notices.sh" windows "$windows" "mingw-w64-crt=$curl_lib" \
  "libwinpthread=$curl_lib" "libgcc=$z_lib" "libstdc++=$z_lib"
find "$windows" -type f ! -name Project1.exe -exec sed -i 's/\r*$/\r/' {} +
expect pass "a complete Windows folder with Windows line ends" "$windows"

[ "$failures" -eq 0 ] || exit 1
