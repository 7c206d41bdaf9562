#!/usr/bin/env bash
# Checks that a release carries the licence text of everything in it: Project1's
# LICENSE.txt, and THIRD-PARTY-NOTICES.txt with a line for each shared library the Linux
# archive holds (lib/, plugins/) or each runtime part linked into a Windows
# executable, naming a licence file the release holds, and each licence that file
# names in /usr/share/common-licenses kept in licenses/common/.
# Usage: scripts/check-notices.sh FOLDER|ARCHIVE...   (the folder holds Project1 or
# Project1.exe; an archive is a .tar.gz or .zip of scripts/package.sh)
set -euo pipefail
status=0
problem() {
  echo "$where: $*" >&2
  status=1
}

check_folder() {
  local dir=$1 notices=$1/THIRD-PARTY-NOTICES.txt
  grep -q '^MIT License' "$dir/LICENSE.txt" 2>/dev/null || problem "no MIT LICENSE.txt"
  [ -f "$notices" ] || { problem "no THIRD-PARTY-NOTICES.txt"; return; }
  local parts=()
  if [ -f "$dir/Project1.exe" ]; then
    # What every static build with the -posix mingw-w64 compilers contains.
    parts=(libstdc++ libgcc libwinpthread mingw-w64-crt)
  else
    local file
    while IFS= read -r file; do
      parts+=("${file#"$dir"/}")
    done < <(find "$dir/lib" "$dir/plugins" -type f -name '*.so*' | LC_ALL=C sort)
    [ ${#parts[@]} -gt 0 ] || problem "no libraries in lib/"
  fi
  local part line text
  for part in "${parts[@]}"; do
    line=$(awk -v part="$part" '$1 == part { print; exit }' "$notices")
    if [ -z "$line" ]; then
      problem "THIRD-PARTY-NOTICES.txt does not name $part"
      continue
    fi
    text=${line##*: }
    text=${text%$'\r'}
    if [ ! -s "$dir/$text" ]; then
      problem "no licence text $text for $part"
      continue
    fi
  done
  for text in "$dir"/licenses/*.txt; do
    [ -e "$text" ] || continue
    for name in $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$text" | sed 's,.*/,,' | sort -u); do
      # Only what Debian ships there; a copyright file may name a licence it lacks.
      [ -f "/usr/share/common-licenses/$name" ] || [ -f "$dir/licenses/common/$name" ] || continue
      [ -s "$dir/licenses/common/$name" ] || problem "${text#"$dir"/} names $name, which licenses/common/ lacks"
    done
  done
}

for arg in "$@"; do
  where=$arg
  if [ -d "$arg" ]; then
    check_folder "$arg"
  else
    tmp=$(mktemp -d)
    case $arg in
      *.tar.gz) tar -xzf "$arg" -C "$tmp" ;;
      *.zip) unzip -q "$arg" -d "$tmp" ;;
      *) problem "neither a folder nor a .tar.gz or .zip"; rm -rf "$tmp"; continue ;;
    esac
    check_folder "$tmp/Project1"
    rm -rf "$tmp"
  fi
done
[ "$status" -eq 0 ] && echo "licence notices complete: $*"
exit "$status"
