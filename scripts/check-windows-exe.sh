#!/usr/bin/env bash
# Checks each Windows executable named: it loads no DLL beyond those every Windows
# has, so that it runs from its folder alone, and a manifest it carries names the
# processor it is built for (Windows refuses to start a program whose manifest
# names another). Usage:
#   check-windows-exe.sh <mingw objdump> <file.exe>...
set -euo pipefail
objdump=$1
shift
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|oleacc|urlmon|wininet|ws2_32|msvcrt|comctl32|comdlg32|uuid|rpcrt4|shlwapi|api-ms-win-.*)\.dll$'
status=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z')
  if [ -z "$dlls" ]; then
    echo "$exe: no imports found (not a Windows executable?)" >&2
    status=1
  elif others=$(grep -vE "$system_dlls" <<<"$dlls"); then
    echo "$exe needs DLLs that Windows does not have:" $others >&2
    status=1
  fi
  case $("$objdump" -f "$exe") in
    *pei-i386*) arch=x86 ;;
    *pei-x86-64*) arch=amd64 ;;
    *) arch=unknown ;;
  esac
  named=$(grep -ao 'assemblyIdentity type="win32" name="Project1"[^/]*processorArchitecture="[a-z0-9]*"' "$exe" |
    sed 's/.*processorArchitecture="\([a-z0-9]*\)"/\1/' || true)
  if [ -n "$named" ] && [ "$named" != "$arch" ]; then
    echo "$exe is built for $arch but its manifest names $named" >&2
    status=1
  fi
done
exit "$status"
