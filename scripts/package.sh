#!/usr/bin/env bash
# Builds the release archives into out/:
#   Project1-<version>-win64.zip          Project1.exe (static, x64) and a read-me
#   Project1-<version>-win32.zip          Project1.exe (static, x86) and a read-me
#   Project1-<version>-linux-x86_64.tar.gz  Project1, the libraries it needs, a read-me
# Arguments go to every configure step, e.g. -DTEST_SERVER_HOST=test.example.com
# -DTEST_SERVER_DOMAIN=example.com for a real test server. The Windows executables are
# checked to load no DLL beyond the system's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix zip
version=$(sed -n 's/^project(Project1 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
out=$PWD/out
mkdir -p "$out"

# Windows: <zip name suffix> <toolchain file> <mingw tool prefix>.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
windows_zip() {
  local suffix=$1 toolchain=$2 tools=$3
  local build=build-release-$suffix dir=$stage/$suffix/Project1
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DP1_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$toolchain" "$@" >/dev/null
  cmake --build "$build" -j2 --target Project1
  mkdir -p "$dir"
  "$tools-strip" -o "$dir/Project1.exe" "$build/Project1.exe"
  sed 's/$/\r/' packaging/README-windows.txt >"$dir/README.txt"
  bash scripts/check-windows-exe.sh "$tools-objdump" "$dir/Project1.exe"
  local zip_file=$out/Project1-$version-$suffix.zip
  rm -f "$zip_file"
  (cd "$stage/$suffix" && zip -q -r -X "$zip_file" Project1)
  echo "$zip_file" >>"$stage/made.txt"
}
windows_zip win64 toolchain-mingw-w64-x86_64.cmake x86_64-w64-mingw32 "$@"
windows_zip win32 toolchain-mingw-w64-i686.cmake i686-w64-mingw32 "$@"

# Linux x86_64.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DP1_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build build-release -j2 --target Project1
mkdir -p "$stage/linux/Project1"
strip -o "$stage/linux/Project1/Project1" build-release/Project1
bash scripts/install-deps.sh patchelf
bash scripts/bundle-linux-libs.sh "$stage/linux/Project1"
cp packaging/README-linux.txt "$stage/linux/Project1/README.txt"
tar_file=$out/Project1-$version-linux-x86_64.tar.gz
tar -C "$stage/linux" --owner=0 --group=0 -czf "$tar_file" Project1

cat "$stage/made.txt"
echo "$tar_file"
