#!/usr/bin/env bash
# Exits 0 when this machine runs 32-bit x86 Linux programs, as Debian's 32-bit wine
# (wine32:i386) is one, and 1 otherwise: a minimal static one, made here with the
# system's assembler and linker (binutils), must start and end with status 0. A kernel
# may be built without its 32-bit emulation, or, from Linux 6.7 on, booted with it off
# (ia32_emulation=on on its command line turns it on; its log then says "32-bit
# emulation disabled" at the first try). Ask before installing wine32: on a machine
# that runs no 32-bit programs it takes over the wine command and stops the 64-bit
# programs' runs as well.
set -uo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '.globl _start\n_start:\n  movl $1, %%eax\n  xorl %%ebx, %%ebx\n  int $0x80\n' >"$dir/exit.s"
as --32 -o "$dir/exit.o" "$dir/exit.s" >/dev/null 2>&1 &&
  ld -m elf_i386 -o "$dir/exit" "$dir/exit.o" >/dev/null 2>&1 &&
  "$dir/exit" >/dev/null 2>&1 || exit 1
