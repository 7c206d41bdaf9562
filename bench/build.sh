# The benchmark programs' build, sourced by the bench scripts: bench_build TARGET...
# configures the folder BENCH_BUILD (default build-bench) without the tests and builds
# the targets there; BENCH_BIN is the folder the benchmark programs land in.
BENCH_BUILD=${BENCH_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-bench}
BENCH_BIN=$BENCH_BUILD/bench

bench_build() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cmake -S "$root" -B "$BENCH_BUILD" -DP1_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BENCH_BUILD" -j"$(nproc)" --target "$@" >/dev/null
}
