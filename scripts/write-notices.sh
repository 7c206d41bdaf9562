#!/usr/bin/env bash
# Writes the licence notices of a release folder from the Debian packages its parts
# come from, so that they follow the parts when these change:
#   DIR/THIRD-PARTY-NOTICES.txt   each part, its package and version, its source package
#                                 and version, and the file with its licence text
#   DIR/licenses/<source>.txt     the package's /usr/share/doc/<package>/copyright
#   DIR/licenses/common/<name>    the licences those files name in /usr/share/common-licenses
# Usage: scripts/write-notices.sh linux|windows DIR PART=FILE...
#   PART is what the archive holds (lib/libQt6Core.so.6, or a name for what the
#   executable contains statically); FILE is the file on this machine it comes from.
set -euo pipefail
kind=$1 dir=$2
shift 2
mkdir -p "$dir/licenses/common"

# dpkg knows the path it installed: the link's or the target's, with or without /usr
# in front (/lib is a link to /usr/lib). One dpkg run for every candidate of every part.
candidates_of() {
  local file=$1 real
  real=$(realpath "$file")
  printf '%s\n' "$file" "$real" "${file#/usr}" "${real#/usr}" "/usr$file" "/usr$real"
}
declare -A owner_of
all=()
for pair in "$@"; do
  mapfile -t -O "${#all[@]}" all < <(candidates_of "${pair#*=}")
done
while IFS= read -r line; do
  owner_of[${line#*: }]=${line%%: *}
done < <(dpkg -S "${all[@]}" 2>/dev/null || true)

rows=() lgpl=()
declare -A seen_source
for pair in "$@"; do
  part=${pair%%=*} file=${pair#*=}
  owner=
  for candidate in $(candidates_of "$file"); do
    owner=${owner_of[$candidate]:-}
    [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || { echo "no Debian package owns $file (for $part)" >&2; exit 1; }
  package=${owner%%, *}
  IFS=' ' read -r name version source source_version < <(dpkg-query -W \
    -f='${Package} ${Version} ${source:Package} ${source:Version}\n' "$package" | head -n1)
  copyright=/usr/share/doc/$name/copyright
  [ -s "$copyright" ] || { echo "$name has no $copyright (for $part)" >&2; exit 1; }
  text=licenses/$source.txt
  if [ -z "${seen_source[$source]:-}" ]; then
    seen_source[$source]=1
    cp -L "$copyright" "$dir/$text"
    for licence in $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$copyright" | sort -u); do
      [ -f "$licence" ] && cp -L "$licence" "$dir/licenses/common/${licence##*/}"
    done
    if grep -qE 'LGPL|Lesser General Public' "$copyright"; then
      lgpl+=("$source $source_version")
    fi
  fi
  rows+=("$(printf '%-36s %s %s, from %s %s: %s' "$part" "$name" "$version" "$source" "$source_version" "$text")")
done
rmdir --ignore-fail-on-non-empty "$dir/licenses/common"

{
  echo "Licences"
  echo "========"
  echo
  if [ "$kind" = linux ]; then
    echo "Project1 and proxy-lookup, its helper that asks the system's proxy resolver"
    echo "(libproxy, loaded from the system where it is installed; this archive holds no"
    echo "copy of it), are under the MIT licence: see LICENSE.txt."
    echo
  else
    echo "Project1 is under the MIT licence: see LICENSE.txt."
    echo
  fi
  if [ "$kind" = linux ]; then
    echo "This archive also holds the following libraries of others, copied from the"
    echo "Debian 12 packages named. Each comes under the licences in its package's"
    echo "copyright file, kept here in the file named after the colon."
  else
    echo "Project1.exe also contains, linked in statically, the following runtime parts"
    echo "of the compiler it is built with, from the Debian 12 packages named. Each comes"
    echo "under the licences in its package's copyright file, kept here in the file named"
    echo "after the colon. The C++ and GCC runtime libraries come under the GPL version 3"
    echo "with the GCC Runtime Library Exception, which that file quotes: it allows a"
    echo "program compiled with GCC to contain them under any licence of its own."
  fi
  echo "Licences that a copyright file names in /usr/share/common-licenses are in"
  echo "licenses/common/."
  echo
  printf '%s\n' "${rows[@]}"
  if [ "$kind" = linux ] && [ ${#lgpl[@]} -gt 0 ]; then
    echo
    echo "Libraries under the GNU Lesser General Public License"
    echo "-----------------------------------------------------"
    echo
    echo "The copyright files of these source packages name the GNU Lesser General"
    echo "Public License (LGPL) for some or all of their libraries:"
    echo
    printf '  %s\n' "${lgpl[@]}"
    echo
    echo "Each library is a separate shared library file in lib/ (Qt's platform plugin in"
    echo "plugins/platforms/), as built by Debian except for its run path, which is set"
    echo "so that it finds the others in lib/. Project1 loads them from there at start"
    echo "(its own run path is \$ORIGIN/lib). You may replace any of them with your own"
    echo "build of the same library (the same file name and a compatible interface), made"
    echo "from these sources or from your own changes to them, and Project1 will use it."
    echo "The source code of each is the Debian source package of the name and version"
    echo "above, for example from https://snapshot.debian.org/package/<source>/<version>/"
    echo "or with \"apt-get source <source>=<version>\" on Debian 12."
  fi
} >"$dir/THIRD-PARTY-NOTICES.txt"
