#!/usr/bin/env bash
# The Windows suite: installs what is missing (the mingw-w64 cross compilers and wine),
# builds the Windows x64 program and its tests with the preset windows-x64 (folder
# build-windows-x64), runs the tests under wine inside a private network namespace
# (without root, in a user namespace), then the program end to end
# (tests/windows/e2e.sh, which needs root and is skipped without it). The x86 program
# and its two test tools (preset windows-x86) are compiled and linked, and the
# executables are checked to load only system DLLs; they are not run: Debian's wine
# runs 32-bit programs only through wine32, which needs a kernel that runs 32-bit Linux
# programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 \
  fonts-wine googletest locales
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64
bash scripts/check-windows-exe.sh x86_64-w64-mingw32-objdump build-windows-x64/Project1.exe
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 --target Project1 p1probe startup_failure
bash scripts/check-windows-exe.sh i686-w64-mingw32-objdump build-windows-x86/*.exe
# A private mount namespace too, for the small volume the download's disk test writes to.
if [ "$(id -u)" -eq 0 ]; then
  unshare_args=(-n -m)
else
  unshare_args=(-r -n -m)
fi
P1_PRIVATE_MOUNTS=1 unshare "${unshare_args[@]}" \
  bash scripts/windows-tests-in-namespace.sh build-windows-x64 "$@"
status=0
bash tests/windows/e2e.sh build-windows-x64/Project1.exe || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then exit "$status"; fi
