#!/usr/bin/env bash
# Builds the release archives into out/:
#   Project1-<version>-win64.zip          Project1.exe (static, x64) and a read-me
#   Project1-<version>-linux-x86_64.tar.gz  Project1, the libraries it needs, a read-me
# Arguments go to both configure steps, e.g. -DTEST_SERVER_HOST=test.example.com
# -DTEST_SERVER_DOMAIN=example.com for a real test server. The Windows executable is
# checked to load no DLL beyond the system's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix zip
version=$(sed -n 's/^project(Project1 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
out=$PWD/out
mkdir -p "$out"

# Windows x64.
cmake -S . -B build-release-win64 -DCMAKE_BUILD_TYPE=Release -DP1_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build build-release-win64 -j2 --target Project1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/win64/Project1"
x86_64-w64-mingw32-strip -o "$stage/win64/Project1/Project1.exe" build-release-win64/Project1.exe
sed 's/$/\r/' packaging/README-windows.txt >"$stage/win64/Project1/README.txt"
# Only DLLs that every Windows has.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|urlmon|ws2_32|msvcrt|comctl32|comdlg32|uuid|rpcrt4|shlwapi|api-ms-win-.*)\.dll$'
x86_64-w64-mingw32-objdump -p "$stage/win64/Project1/Project1.exe" |
  sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' >"$stage/dlls.txt"
if grep -vE "$system_dlls" "$stage/dlls.txt"; then
  echo "Project1.exe needs the DLLs above, which Windows does not have" >&2
  exit 1
fi
zip_file=$out/Project1-$version-win64.zip
rm -f "$zip_file"
(cd "$stage/win64" && zip -q -r -X "$zip_file" Project1)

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

echo "$zip_file"
echo "$tar_file"
