#!/usr/bin/env bash
# The Windows suite: installs what is missing (the mingw-w64 cross compiler and wine),
# builds the Windows x64 layers and their tests with the preset windows-x64 (folder
# build-windows-x64) and runs the tests under wine inside a private network
# namespace. Without root the namespace is made in a user namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 fonts-wine googletest
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64
if [ "$(id -u)" -eq 0 ]; then
  unshare_args=(-n)
else
  unshare_args=(-r -n)
fi
exec unshare "${unshare_args[@]}" bash scripts/windows-tests-in-namespace.sh build-windows-x64 "$@"
