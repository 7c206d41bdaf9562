#!/usr/bin/env bash
# Receive benchmark, run by hand: bash bench/run.sh
#
# Builds the benchmark programs (folder build-bench), makes files of 1 MiB, 64 MiB and
# 1 GiB, serves them with nginx on a free loopback port (one worker) and measures,
# in rounds that interleave every contender so that load on the machine affects all
# alike, the median wall time, peak memory and processor time of whole processes:
#   - Method 2's client (the body to a sink that keeps the first 14 bytes; the rest
#     dropped in the kernel, and with CLIENT_COPY=1 also the copy path that receives
#     and drops it) against `curl -s -o /dev/null` and a bare socket reader (64 KiB
#     recv, discard), for Content-Length, chunked (32 KiB chunks) and read-until-close
#     bodies;
#   - Method 1 (staged file, fsync, rename) against `curl -s -o FILE` and
#     `curl -s -o FILE && sync FILE`.
# Everything it made is removed at the end.
#
# Settings (environment): SIZES_MIB (default "1 64 1024"), REPS (repetitions for each
# size, default "21 9 7"), CLIENT_COPY (1: also the client's copy path), METHOD1 (0:
# leave Method 1 out), BENCH_BUILD (build folder, default build-bench), TMPDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
source "$here/build.sh"
read -r -a sizes <<<"${SIZES_MIB:-1 64 1024}"
read -r -a reps <<<"${REPS:-21 9 7}"
contenders=(client curl bare)
[[ ${CLIENT_COPY:-0} == 1 ]] && contenders+=(client-copy)
with_method1=${METHOD1:-1}
if ((${#reps[@]} != ${#sizes[@]})); then
  echo "REPS needs one count for each size in SIZES_MIB" >&2
  exit 2
fi

bash "$root/scripts/install-deps.sh" curl
bench_build bench_measure bench_bare_reader bench_method2_fetch bench_method1_fetch
bin=$BENCH_BIN

work=$(mktemp -d "${TMPDIR:-/tmp}/p1-bench.XXXXXX")
nginx_pid=
cleanup() {
  if [[ -n $nginx_pid ]]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# nginx workers may run as another user: they need to read the files.
chmod 755 "$work"
mkdir -p "$work/files" "$work/out" "$work/nginx"

for mib in "${sizes[@]}"; do
  yes 'The quick brown fox jumps over the lazy dog 0123456789' | head -c $((mib << 20)) \
    >"$work/files/$mib" || true
done
: >"$work/files/empty"

# nginx on the first free port found.
source "$root/server/nginx.sh"
for attempt in $(seq 1 20); do
  port=$((20000 + RANDOM % 40000))
  nginx_start "$here/nginx.conf.in" "$work/nginx" "127.0.0.1:$port" "$work/files"
  nginx_pid=$NGINX_PID
  for _ in $(seq 1 50); do
    if curl -s -o /dev/null "http://127.0.0.1:$port/empty"; then break 2; fi
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=
done
if [[ -z $nginx_pid ]]; then
  echo "nginx did not start:" >&2
  cat "$work/nginx/error.log" >&2
  exit 1
fi
base=http://127.0.0.1:$port
# What Method 2 shows of every file: its first 14 bytes.
shown=$(head -c 14 "$work/files/${sizes[0]}")

results=$work/results
: >"$results"
# measure <size> <case> <contender> command...: one timed run, appended to results.
measure() {
  local size=$1 case=$2 who=$3 line
  shift 3
  if ! line=$("$bin/bench_measure" "$@"); then
    echo "failed: $*" >&2
    exit 1
  fi
  echo "$size $case $who $line" >>"$results"
}

# One contender's run for a case, by name.
run_one() {
  local mib=$1 framing=$2 who=$3 bytes=$(($1 << 20))
  local url=$base/$framing/$mib file=$work/out/curl.out
  case $who in
    client) measure "$mib" "$framing" client "$bin/bench_method2_fetch" "$url" "$shown" ;;
    client-copy)
      measure "$mib" "$framing" client-copy "$bin/bench_method2_fetch" --copy "$url" "$shown"
      ;;
    curl) measure "$mib" "$framing" curl curl -s -o /dev/null "$url" ;;
    bare) measure "$mib" "$framing" bare "$bin/bench_bare_reader" "$port" "/$framing/$mib" "$bytes" ;;
    # Each file is synced before it is removed (outside the timing), so that no run
    # inherits another's dirty pages being written back.
    method1)
      measure "$mib" file method1 "$bin/bench_method1_fetch" "$url" "$work/out" "$bytes"
      sync "$work/out/metoda1.txt" && rm -f "$work/out/metoda1.txt"
      ;;
    curl-o)
      measure "$mib" file curl-o curl -s -o "$file" "$url"
      sync "$file" && rm -f "$file"
      ;;
    curl-o-sync)
      measure "$mib" file curl-o-sync sh -c 'curl -s -o "$1" "$2" && sync "$1"' sh "$file" "$url"
      sync "$file" && rm -f "$file"
      ;;
  esac
}

# Rotates the words given by n places.
rotate() {
  local n=$1
  shift
  local -a list=("$@")
  local k=$((n % ${#list[@]}))
  echo "${list[@]:k}" "${list[@]:0:k}"
}

max_reps=0
for r in "${reps[@]}"; do ((r > max_reps)) && max_reps=$r; done
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
for ((round = 0; round < max_reps; round++)); do
  echo "round $((round + 1))/$max_reps" >&2
  for i in "${!sizes[@]}"; do
    ((round < reps[i])) || continue
    mib=${sizes[i]}
    for framing in $(rotate "$round" length chunked close); do
      for who in $(rotate "$round" "${contenders[@]}"); do run_one "$mib" "$framing" "$who"; done
    done
    ((with_method1)) || continue
    for who in $(rotate "$round" method1 curl-o curl-o-sync); do run_one "$mib" length "$who"; done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

# Medians of time and peak memory for each size, case and contender.
medians=$work/medians
sort -k1,1n -k2,2 -k3,3 "$results" | awk '
  function median(a, n,    i, j, v) {
    for (i = 2; i <= n; i++) {  # insertion sort: a handful of values
      v = a[i]
      for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]
      a[j + 1] = v
    }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function flush() {
    if (n == 0) return
    printf "%s %.6f %.1f %d %.6f\n", prev, median(t, n), median(m, n) / 1024, n, median(c, n)
    n = 0
  }
  { k = $1 " " $2 " " $3
    if (k != prev) { flush(); prev = k }
    t[++n] = $4 + 0; m[n] = $5 + 0; c[n] = $6 + 0 }
  END { flush() }' >"$medians"

awk '
  { time[$1, $2, $3] = $4; mem[$1, $2, $3] = $5; runs[$1] = $6; cpu[$1, $2, $3] = $7; if (!($1 in seen)) { seen[$1] = 1; order[++ns] = $1 }
    if ($3 == "client-copy") haveCopy = 1
    if ($3 == "method1") haveMethod1 = 1 }
  function nonzero(x) { return x > 0.000001 ? x : 0.000001 }  # no division by a zero reading
  END {
    print "Method 2 client (sink) against curl -s -o /dev/null and a bare socket reader:"
    print "median wall seconds and their ratios, median peak RSS in MiB, ratios of median CPU seconds"
    printf "%-6s %-8s %4s %9s %9s %9s %8s %8s %7s %7s %7s %8s %8s\n", "MiB", "body", "runs", "client", \
      "curl", "bare", "cl/bare", "cl/curl", "cl RSS", "cu RSS", "ba RSS", "cpu c/b", "cpu c/c"
    for (i = 1; i <= ns; i++) {
      s = order[i]
      split("length chunked close", fr, " ")
      for (j = 1; j <= 3; j++) {
        f = fr[j]
        printf "%-6s %-8s %4d %9.4f %9.4f %9.4f %8.2f %8.2f %7.1f %7.1f %7.1f %8.2f %8.2f\n", s, f, \
          runs[s], time[s, f, "client"], time[s, f, "curl"], time[s, f, "bare"], \
          time[s, f, "client"] / time[s, f, "bare"], time[s, f, "client"] / time[s, f, "curl"], \
          mem[s, f, "client"], mem[s, f, "curl"], mem[s, f, "bare"], \
          cpu[s, f, "client"] / nonzero(cpu[s, f, "bare"]), cpu[s, f, "client"] / nonzero(cpu[s, f, "curl"])
      }
    }
    if (haveCopy) {
      print ""
      print "The client with the rest of the body received and dropped (copy path) instead:"
      printf "%-6s %-8s %4s %9s %8s %8s %7s %8s %8s\n", "MiB", "body", "runs", "copy", "cp/bare", \
        "cl/cp", "cp RSS", "cpu cp/b", "cpu c/cp"
      for (i = 1; i <= ns; i++) {
        s = order[i]
        for (j = 1; j <= 3; j++) {
          f = fr[j]
          printf "%-6s %-8s %4d %9.4f %8.2f %8.2f %7.1f %8.2f %8.2f\n", s, f, runs[s], \
            time[s, f, "client-copy"], time[s, f, "client-copy"] / time[s, f, "bare"], \
            time[s, f, "client"] / time[s, f, "client-copy"], mem[s, f, "client-copy"], \
            cpu[s, f, "client-copy"] / nonzero(cpu[s, f, "bare"]), \
            cpu[s, f, "client"] / nonzero(cpu[s, f, "client-copy"])
        }
      }
    }
    if (!haveMethod1) exit
    print ""
    print "Method 1 (staged file, fsync, rename) against curl -s -o FILE (&& sync FILE):"
    printf "%-6s %4s %9s %9s %9s %8s %8s %7s %7s %7s\n", "MiB", "runs", "method1", "curl-o", \
      "+sync", "m1/cu", "m1/cu+s", "m1 RSS", "cu RSS", "+s RSS"
    for (i = 1; i <= ns; i++) {
      s = order[i]
      printf "%-6s %4d %9.4f %9.4f %9.4f %8.2f %8.2f %7.1f %7.1f %7.1f\n", s, runs[s], \
        time[s, "file", "method1"], time[s, "file", "curl-o"], time[s, "file", "curl-o-sync"], \
        time[s, "file", "method1"] / time[s, "file", "curl-o"], \
        time[s, "file", "method1"] / time[s, "file", "curl-o-sync"], \
        mem[s, "file", "method1"], mem[s, "file", "curl-o"], mem[s, "file", "curl-o-sync"]
    }
  }' "$medians"
