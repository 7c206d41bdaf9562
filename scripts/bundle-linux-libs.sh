#!/usr/bin/env bash
# Makes the program in folder DIR run without Qt 6 or libcurl installed:
#   DIR/lib/                  the shared libraries it needs that a desktop does not
#                             always have (run path $ORIGIN/lib from the program)
#   DIR/plugins/platforms/    Qt's X11 platform plugin
#   DIR/qt.conf               points Qt at DIR/plugins
#   DIR/THIRD-PARTY-NOTICES.txt, DIR/licenses/   their licences (scripts/write-notices.sh)
# Usage: scripts/bundle-linux-libs.sh DIR   (DIR/Project1 and DIR/proxy-lookup must be there)
# Fails when the folder needs a newer glibc or C++ runtime than the read-me promises, or
# when proxy-lookup, the proxy look-up's helper, needs more than the C library or has a
# run path: it loads the system's proxy resolver, which must find the system's own
# libraries, never the copies in lib/.
set -euo pipefail
dir=$1
program=$dir/Project1
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
helper=$dir/proxy-lookup
[ -x "$helper" ] || { echo "no proxy look-up helper at $helper" >&2; exit 1; }
helper_needs=$(objdump -p "$helper" | sed -n 's/^ *\(NEEDED\|RPATH\|RUNPATH\) *//p' | tr '\n' ' ')
[ "$helper_needs" = "libc.so.6 " ] ||
  { echo "$helper must need the C library alone, with no run path: $helper_needs" >&2; exit 1; }

# What every x86_64 desktop has, so it stays out of the archive: glibc, the C++ runtime
# (a second, older copy would break a graphics driver built against the system's),
# the X client core, the GL dispatch libraries (their drivers are the system's),
# fontconfig and FreeType with the compression and PNG libraries below them, and D-Bus.
system_libs='^(ld-linux-x86-64\.so\.2|lib(c|m|dl|pthread|rt|resolv|util|anl)\.so\.[0-9]+|libstdc\+\+\.so\.6|libgcc_s\.so\.1|lib(X11|X11-xcb|xcb|Xau|Xdmcp)\.so\.[0-9]+|lib(GL|EGL|GLX|OpenGL|GLdispatch)\.so\.[0-9]+|lib(fontconfig|freetype|expat|png16|z|zstd|lzma|bz2|brotlicommon|brotlidec)\.so\.[0-9]+|libdbus-1\.so\.3)$'

plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
mkdir -p "$dir/lib" "$dir/plugins/platforms"
cp "$plugins/platforms/libqxcb.so" "$dir/plugins/platforms/"
printf '[Paths]\nPrefix = .\nPlugins = plugins\n' >"$dir/qt.conf"

# Where this machine finds each library that the program or the plugin loads.
declare -A path_of
while read -r name path; do
  path_of[$name]=$path
done < <(ldd "$program" "$dir/plugins/platforms/libqxcb.so" | sed -n 's/^\t\([^ ]*\) => \(\/[^ ]*\) .*/\1 \2/p')

# Copies the libraries that the files named as arguments need, and theirs, except the
# system's.
needed() { objdump -p "$1" | sed -n 's/^ *NEEDED *//p'; }
queue=("$program" "$dir/plugins/platforms/libqxcb.so")
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for name in $(needed "$file"); do
    [[ $name =~ $system_libs ]] && continue
    [ -e "$dir/lib/$name" ] && continue
    [ -n "${path_of[$name]:-}" ] || { echo "$file needs $name, which this machine does not have" >&2; exit 1; }
    cp -L "${path_of[$name]}" "$dir/lib/$name"
    chmod 644 "$dir/lib/$name"
    queue+=("$dir/lib/$name")
  done
done

# The licence notices of what was copied, from the packages it comes from.
sources=("plugins/platforms/libqxcb.so=$plugins/platforms/libqxcb.so")
for lib in "$dir"/lib/*; do
  sources+=("lib/${lib##*/}=${path_of[${lib##*/}]}")
done
bash "$(dirname "$0")/write-notices.sh" linux "$dir" "${sources[@]}"

patchelf --set-rpath '$ORIGIN/lib' "$program"
patchelf --set-rpath '$ORIGIN/../../lib' "$dir/plugins/platforms/libqxcb.so"
for lib in "$dir"/lib/*; do
  patchelf --set-rpath '$ORIGIN' "$lib"
done

# The newest glibc and C++ runtime symbol versions any file asks for, against what
# packaging/README-linux.txt promises: glibc 2.35 and the C++ runtime of GCC 12.
promise() {
  local need
  need=$(find "$dir" -type f \( -name Project1 -o -name proxy-lookup -o -name '*.so*' \) \
    -exec objdump -T {} + |
    grep -o "$1_[0-9][0-9.]*" | sort -uV | tail -n1)
  if [ "$(printf '%s\n%s\n' "${need#*_}" "$2" | sort -V | tail -n1)" != "$2" ]; then
    echo "the archive needs $need, newer than the read-me's $1 $2" >&2
    exit 1
  fi
}
promise GLIBC 2.35
promise GLIBCXX 3.4.30
