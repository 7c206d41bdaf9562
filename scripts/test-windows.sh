#!/usr/bin/env bash
# The Windows suite: installs what is missing (the mingw-w64 cross compilers and wine),
# then for each program, x64 (preset windows-x64, folder build-windows-x64) and x86
# (preset windows-x86, folder build-windows-x86):
# - builds it and its tests and checks that its executables load only system DLLs;
# - runs the tests under wine inside a private network namespace (without root, in a
#   user namespace; scripts/windows-tests-in-namespace.sh);
# - runs the program end to end (tests/windows/e2e.sh, which needs root and is skipped
#   without it).
# The x86 program runs under Debian's 32-bit wine (wine32:i386), in a 64-bit prefix,
# as a 32-bit program runs on 64-bit Windows. 32-bit wine is itself a 32-bit Linux
# program and is never installed on this machine (it would add the i386 architecture
# and take over the wine command): the x86 tests and end to end run in a Debian 12 root
# of their own with wine32 in it (scripts/x86-root.sh; made once per machine, in the
# background while the x64 program builds), natively where the kernel runs 32-bit
# programs (scripts/runs-32bit-programs.sh) and through user-mode emulation where it
# does not. Before them, tests/windows/x86_root_confines_test.sh checks that nothing in
# the root can write the machine's files. Where the root cannot be entered (no root,
# or a kernel before 6.7 that runs no 32-bit programs), the x86 program and its tests
# are built and checked but not run, and the run says why at its end;
# P1_REQUIRE_X86=1 makes that a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 fonts-wine googletest
  locales)
bash scripts/install-deps.sh  # the base packages: binutils and python3 for the root's checks
x86_runs=none
if x86_why=$(bash scripts/x86-root.sh usable 2>&1); then
  x86_runs=root
  # In the background, unless it is there already or being made; it ends with this run.
  bash scripts/x86-root.sh prepare
fi
bash scripts/install-deps.sh "${packages[@]}"

# A private mount namespace too, for the small volume the download's disk test writes to.
if [ "$(id -u)" -eq 0 ]; then
  unshare_args=(-n -m)
else
  unshare_args=(-r -n -m)
fi

# build_and_check PRESET OBJDUMP [TARGET...]: builds the preset's program and tests (or
# only the targets named) and checks the executables' imports.
build_and_check() {
  local preset=$1 objdump=$2
  shift 2
  cmake --preset "$preset" >/dev/null
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build --preset "$preset" "${targets[@]}"
  bash scripts/check-windows-exe.sh "$objdump" "build-$preset"/*.exe
}

# run_suite PRESET ADDRESS_DIGITS [ctest arguments]: the tests under wine, then the
# program end to end, which is told how many hexadecimal digits the program's code
# addresses have in the start-up failure's box (8 for x86, 16 for x64).
run_suite() {
  local preset=$1 digits=$2 status=0
  shift 2
  P1_PRIVATE_MOUNTS=1 unshare "${unshare_args[@]}" \
    bash scripts/windows-tests-in-namespace.sh "build-$preset" "$@"
  P1_ADDRESS_DIGITS=$digits bash tests/windows/e2e.sh "build-$preset/Project1.exe" || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then exit "$status"; fi
}

build_and_check windows-x64 x86_64-w64-mingw32-objdump
run_suite windows-x64 16 "$@"
# The whole x86 build on every machine, tests included, whether or not they can run
# here: a fault that only the 32-bit compiler sees (a callback without the system's
# calling convention) stops the run.
build_and_check windows-x86 i686-w64-mingw32-objdump
if [ "$x86_runs" = root ]; then
  seconds=$SECONDS
  bash scripts/x86-root.sh make
  how="through user-mode emulation (qemu-i386)"
  if bash scripts/runs-32bit-programs.sh; then how=natively; fi
  echo "The x86 tests run in the root $(bash scripts/x86-root.sh path), $how" \
    "(waited $((SECONDS - seconds)) s for the root)."
  bash tests/windows/x86_root_confines_test.sh
  # P1_X86_TESTS=wire: only the wire tests there, for a tight time budget (the unit
  # tests then run for x64 alone).
  x86_args=()
  if [ "${P1_X86_TESTS:-}" = wire ]; then x86_args=(-L wire); fi
  bash scripts/x86-root.sh run env P1_PRIVATE_MOUNTS=1 \
    bash scripts/windows-tests-in-namespace.sh build-windows-x86 "${x86_args[@]}" "$@"
  status=0
  bash scripts/x86-root.sh run env P1_ADDRESS_DIGITS=8 \
    bash tests/windows/e2e.sh build-windows-x86/Project1.exe || status=$?
  if [ "$status" -ne 0 ]; then exit "$status"; fi
else
  echo
  echo "NOT RUN: the x86 program's tests and end to end. They run under Debian's 32-bit"
  echo "wine in a root of their own (scripts/x86-root.sh), which this machine cannot enter:"
  echo "${x86_why#x86-root: }"
  if [ "${P1_REQUIRE_X86:-}" = 1 ]; then exit 1; fi
fi
