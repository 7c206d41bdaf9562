#!/usr/bin/env bash
# Builds the release archives into out/, and out/SHA256SUMS with their checksums:
#   Project1-<version>-win64.zip            Project1.exe (static, x64), read-me, licences
#   Project1-<version>-win32.zip            Project1.exe (static, x86), read-me, licences
#   Project1-<version>-linux-x86_64.tar.gz  Project1, its proxy look-up helper
#                                           proxy-lookup, the libraries it needs,
#                                           read-me, licences
# Usage: scripts/package.sh [-DTEST_SERVER_HOST=test.example.com -DTEST_SERVER_DOMAIN=example.com]
# Without them the programs test localhost (the defaults in CMakeLists.txt), which
# is for trying them on this machine. Nothing else is taken: every build folder is
# made afresh with every setting given, so nothing carries over from an earlier run.
# The same commit gives the same bytes in any folder at any time (docs/release.md).
# With P1_SIGN_PKCS12 and P1_SIGN_PASSWORD_FILE in the environment (and optionally
# P1_SIGN_TIMESTAMP_URL) both Windows programs are signed (scripts/sign-windows.sh).
set -euo pipefail
# The certificate's files as named from the caller's folder.
for var in P1_SIGN_PKCS12 P1_SIGN_PASSWORD_FILE; do
  [ -z "${!var:-}" ] || export "$var=$(realpath -m -- "${!var}")"
done
cd "$(dirname "$0")/.."
export LC_ALL=C TZ=UTC
umask 022

host=localhost domain=localdomain
for arg in "$@"; do
  case $arg in
    -DTEST_SERVER_HOST=* | -DTEST_SERVER_HOST:STRING=*) host=${arg#*=} ;;
    -DTEST_SERVER_DOMAIN=* | -DTEST_SERVER_DOMAIN:STRING=*) domain=${arg#*=} ;;
    *)
      echo "package.sh takes only -DTEST_SERVER_HOST=... and -DTEST_SERVER_DOMAIN=..., not $arg" >&2
      exit 2
      ;;
  esac
done

bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix zip unzip patchelf
# The Windows programs' signer, when the environment names a certificate: a wrong
# password or a file that cannot be read stops the release here, before any build.
signer=
if [ -n "${P1_SIGN_PKCS12:-}${P1_SIGN_PASSWORD_FILE:-}${P1_SIGN_TIMESTAMP_URL:-}" ]; then
  signer=$(bash scripts/sign-windows.sh signer)
  echo "The Windows programs are signed by \"$signer\"${P1_SIGN_TIMESTAMP_URL:+, timestamped by $P1_SIGN_TIMESTAMP_URL}."
fi
version=$(sed -n 's/^project(Project1 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  commit="$commit with changes not committed"
  echo "warning: the tree has changes not committed; the archives say so" >&2
fi
# Every time stamp in the archives and the programs is the last commit's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
url1=http://$host/testy/metoda1.txt
url2=http://$host/testy/metoda2.txt
local_only=
[ "${host,,}" = localhost ] && local_only=1

out=$PWD/out
builds=$PWD/build-package
mkdir -p "$out"
rm -rf "$builds"
stage=$(mktemp -d)
archives=()
# A run that fails leaves no archive of its own behind, and no SHA256SUMS that the
# archives in out/ no longer match.
cleanup() {
  local status=$?
  rm -rf "$stage"
  if [ "$status" -ne 0 ] && [ ${#archives[@]} -gt 0 ]; then
    rm -f "${archives[@]/#/$out/}" "$out/SHA256SUMS"
  fi
}
trap cleanup EXIT

# configure_and_build FOLDER [cmake arguments]: a fresh folder, every setting given;
# fails unless the program carries the server asked for.
configure_and_build() {
  local build=$1
  shift
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DP1_BUILD_TESTS=OFF -DP1_BUILD_GUI=ON \
    -DP1_SANITIZE=OFF -DP1_FUZZ=OFF -DP1_REPRODUCIBLE=ON \
    -DTEST_SERVER_HOST="$host" -DTEST_SERVER_DOMAIN="$domain" "$@" >/dev/null
  cmake --build "$build" -j2 --target Project1  # and on Linux proxy-lookup with it
  grep -qxF "inline constexpr const char TestServerHost[] = \"$host\";" \
    "$build/src/generated/build_config.h" ||
    { echo "$build does not build in the server $host" >&2; exit 1; }
}

# The facts of this release, at the top of each read-me.
release_block() {
  echo "Project1 $version, built from commit $commit ($date)."
  echo "It tests the server $host:"
  echo "  Metoda 1: $url1"
  echo "  Metoda 2: $url2"
  if [ -n "$local_only" ]; then
    echo "This build tests this computer itself (localhost): it is for trying the"
    echo "program locally, not for handing to users."
  fi
  echo "Licences: $1 (Project1, MIT) and THIRD-PARTY-NOTICES.txt."
  echo
}

# Sets every file's time to the last commit's and its mode to 644 (755 for the
# programs and folders), so that the archive's entries depend on nothing else.
settle() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -type f \( -name Project1 -o -name Project1.exe -o -name proxy-lookup \) \
    -exec chmod 755 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The Windows read-me: a line tagged [signed] or [unsigned] belongs to that kind of
# release only; @SIGNER@ stands for the signer's name.
windows_readme() {
  SIGNER=$signer awk -v signed="${signer:+1}" '
    /^\[signed\]/ { if (!signed) next; sub(/^\[signed\] ?/, "") }
    /^\[unsigned\]/ { if (signed) next; sub(/^\[unsigned\] ?/, "") }
    (i = index($0, "@SIGNER@")) { $0 = substr($0, 1, i - 1) ENVIRON["SIGNER"] substr($0, i + 8) }
    { print }' packaging/README-windows.txt
}

# Windows: <zip name suffix> <toolchain file> <mingw tool prefix>.
windows_zip() {
  local suffix=$1 toolchain=$2 tools=$3
  local build=$builds/$suffix dir=$stage/$suffix/Project1
  configure_and_build "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$toolchain"
  mkdir -p "$dir"
  "$tools-strip" -o "$dir/Project1.exe" "$build/Project1.exe"
  bash scripts/check-windows-exe.sh "$tools-objdump" "$dir/Project1.exe"
  [ -z "$signer" ] || bash scripts/sign-windows.sh sign "$dir/Project1.exe"
  # The runtime parts that -static links in, and the files they come from.
  local cxx=$tools-g++-posix
  bash scripts/write-notices.sh windows "$dir" \
    "mingw-w64-crt=$("$cxx" -print-file-name=crt2.o)" \
    "libwinpthread=$("$cxx" -print-file-name=libwinpthread.a)" \
    "libgcc=$("$cxx" -print-libgcc-file-name)" \
    "libstdc++=$("$cxx" -print-file-name=libstdc++.a)"
  cp LICENSE "$dir/LICENSE.txt"
  { release_block LICENSE.txt; windows_readme; } >"$dir/README.txt"
  # Text files with Windows line ends, for any editor there.
  find "$dir" -type f ! -name Project1.exe -exec sed -i 's/\r*$/\r/' {} +
  settle "$dir"
  local zip_file=$out/Project1-$version-$suffix.zip
  rm -f "$zip_file"
  (cd "$stage/$suffix" && find Project1 -type f | sort | zip -q -X -9 "$zip_file" -@)
  archives+=("${zip_file##*/}")
}

windows_zip win64 toolchain-mingw-w64-x86_64.cmake x86_64-w64-mingw32
windows_zip win32 toolchain-mingw-w64-i686.cmake i686-w64-mingw32

# Linux x86_64.
configure_and_build "$builds/linux"
dir=$stage/linux/Project1
mkdir -p "$dir"
strip -o "$dir/Project1" "$builds/linux/Project1"
strip -o "$dir/proxy-lookup" "$builds/linux/proxy-lookup"
bash scripts/bundle-linux-libs.sh "$dir"
cp LICENSE "$dir/LICENSE.txt"
{ release_block LICENSE.txt; cat packaging/README-linux.txt; } >"$dir/README.txt"
settle "$dir"
tar_file=$out/Project1-$version-linux-x86_64.tar.gz
tar -C "$stage/linux" --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" \
  --owner=0 --group=0 --numeric-owner -cf - Project1 | gzip -n >"$tar_file"
archives+=("${tar_file##*/}")

bash scripts/check-notices.sh "${archives[@]/#/$out/}"
(cd "$out" && sha256sum "${archives[@]}" >SHA256SUMS)

echo
echo "Project1 $version from commit $commit; test URLs built in:"
echo "  $url1"
echo "  $url2"
[ -z "$signer" ] || echo "Both Windows programs are signed by \"$signer\"."
if [ -n "$local_only" ]; then
  echo "These archives test localhost: they are for trying the program locally; give -DTEST_SERVER_HOST=... -DTEST_SERVER_DOMAIN=... for a release to users."
fi
for archive in "${archives[@]}"; do
  echo "$out/$archive"
done
echo "$out/SHA256SUMS"
