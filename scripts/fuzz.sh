#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (folder build-fuzz) and runs each for the given number of
# seconds, FUZZ_JOBS (default 2) at a time. Fails when a target finds anything; the
# input that shows it is kept in build-fuzz/findings/.
#
#   bash scripts/fuzz.sh 60                  # every target for 60 s
#   bash scripts/fuzz.sh 600 reply_reader    # one target
#   bash scripts/fuzz.sh --merge 1800        # every target for 30 min, then keep what it found
#
# Each run starts from the seed corpus tests/fuzz/corpus/<target>/ and the corpus that
# earlier runs grew in build-fuzz/corpus/<target>/. With --merge, a target that ends
# without a finding then merges its grown corpus into the seed corpus (libFuzzer's
# -merge=1: only inputs that reach code the seeds do not), so that a long run on any
# machine makes the short run in CI stronger; commit what it adds.
set -euo pipefail
cd "$(dirname "$0")/.."
merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
  shift
fi
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-2}
dir=build-fuzz

bash scripts/install-deps.sh clang libclang-rt-14-dev
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DP1_FUZZ=ON -DP1_SANITIZE=ON \
  -DP1_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$f" _fuzz.cpp)
    targets+=("$name")
  done
fi

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
mkdir -p "$dir/findings" "$dir/logs"

run_one() {
  local name=$1
  local corpus=$dir/corpus/$name seeds=tests/fuzz/corpus/$name
  local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$dir/findings/$name-")
  [ -f "tests/fuzz/$name.dict" ] && args+=(-dict="tests/fuzz/$name.dict")
  mkdir -p "$corpus" "$seeds"
  if "$dir/tests/fuzz/fuzz_$name" "${args[@]}" "$corpus" "$seeds" >"$dir/logs/$name.log" 2>&1; then
    echo "fuzz_$name: no finding in ${seconds}s ($(grep -E '^stat::number_of_executed_units' \
      "$dir/logs/$name.log" | awk '{print $2}') runs, corpus $(ls "$corpus" | wc -l) files)"
    if [ "$merge" -eq 1 ]; then
      local before
      before=$(ls "$seeds" | wc -l)
      "$dir/tests/fuzz/fuzz_$name" -merge=1 "${args[@]:1}" "$seeds" "$corpus" \
        >"$dir/logs/$name-merge.log" 2>&1
      echo "fuzz_$name: merged $(($(ls "$seeds" | wc -l) - before)) inputs into $seeds"
    fi
  else
    echo "fuzz_$name: FINDING (log $dir/logs/$name.log):"
    tail -n 60 "$dir/logs/$name.log"
    return 1
  fi
}

failed=0
running=0
for name in "${targets[@]}"; do
  if [ ! -x "$dir/tests/fuzz/fuzz_$name" ]; then
    echo "No fuzz target $name" >&2
    exit 2
  fi
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
