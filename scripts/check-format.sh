#!/usr/bin/env bash
# Fails, naming each file, when a tracked C or C++ source or header differs from what
# clang-format makes of it under the repository's .clang-format. CI runs it first.
# Usage: scripts/check-format.sh   (clang-format from $CLANG_FORMAT, else clang-format)
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null || bash scripts/install-deps.sh
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.cc' '*.cxx' '*.h' '*.hpp')
[ ${#files[@]} -gt 0 ] || { echo "no C or C++ files tracked" >&2; exit 1; }
# One run over all of them; each difference is reported as FILE:LINE:COL: error: ...
report=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1) && status=0 || status=$?
if [ "$status" -ne 0 ]; then
  mapfile -t failed < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' <<<"$report" | sort -u)
  [ ${#failed[@]} -gt 0 ] || { echo "$report" >&2; exit 1; }
  printf '%s\n' "${failed[@]}" >&2
  echo "${#failed[@]} of ${#files[@]} C and C++ files differ from clang-format's output;" \
    "see them with: $clang_format --dry-run FILE (fix with: $clang_format -i FILE)" >&2
  exit 1
fi
echo "all ${#files[@]} C and C++ files match clang-format ($("$clang_format" --version))"
