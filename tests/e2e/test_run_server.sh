#!/usr/bin/env bash
# The test server that scripts/run.sh serves while the program runs
# (scripts/with-test-server.sh), with a stand-in for the program that fetches both test
# files from 127.0.0.1:80 and notes which processes listen there.
source "$(dirname "$0")/lib.sh"

WITH_SERVER=$REPO_DIR/scripts/with-test-server.sh

# A build folder $1 whose cache names the test server host $2.
make_build() {
  mkdir -p "$1"
  printf 'TEST_SERVER_HOST:STRING=%s\n' "$2" >"$1/CMakeCache.txt"
}

# The stand-in program: fetches both test files into folder $1, notes the listeners on
# port 80 (pids in $1/listeners, nginx prefix folders in $1/prefixes), then sleeps
# (when $2 is "wait") or ends with status 3.
cat >"$WORK/program" <<'PROGRAM'
#!/usr/bin/env bash
out=$1
fetch() {
  { exec 3<>/dev/tcp/127.0.0.1/80; } 2>/dev/null || return 0
  printf 'GET %s HTTP/1.0\r\nHost: localhost\r\n\r\n' "$1" >&3
  sed '1,/^\r$/d' <&3
  exec 3<&-
}
mkdir -p "$out"
fetch /testy/metoda1.txt >"$out/metoda1.txt"
fetch /testy/metoda2.txt >"$out/metoda2.txt"
ss -Hltnp 'sport = :80' | grep -o 'pid=[0-9]*' | cut -d= -f2 | sort -u >"$out/listeners"
while read -r pid; do
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -o ' -p [^ ]*' | cut -d' ' -f3
done <"$out/listeners" | sort -u >"$out/prefixes"
touch "$out/ready"
[ "${2:-}" = wait ] && exec sleep 300
exit 3
PROGRAM
chmod +x "$WORK/program"

listening() { timeout 2 bash -c 'exec 3<>/dev/tcp/127.0.0.1/80' 2>/dev/null; }

served_both() {
  cmp -s "$1/metoda1.txt" "$REPO_DIR/server/testy/metoda1.txt" &&
    cmp -s "$1/metoda2.txt" "$REPO_DIR/server/testy/metoda2.txt"
}

# Checks that the server that served the run noted in folder $1 is gone: nothing on
# port 80, none of its processes running, its nginx prefix folder removed.
check_server_gone() {
  ! listening || fail "$2: something still listens on 127.0.0.1:80"
  [ -s "$1/listeners" ] && [ -s "$1/prefixes" ] || fail "$2: no nginx listened while the program ran"
  local pid dir
  while read -r pid; do
    ! kill -0 "$pid" 2>/dev/null || fail "$2: the server process $pid still runs"
  done <"$1/listeners"
  while read -r dir; do
    [ ! -e "$dir" ] || fail "$2: the server's folder $dir is still there"
  done <"$1/prefixes"
}

# A default build and nothing on port 80: the server starts, says so in one line, serves
# both files and is gone after the program ends; the program's status passes on.
check_default_build() {
  local out=$WORK/default status=0
  make_build "$WORK/build-default" localhost
  timeout 60 "$WITH_SERVER" "$WORK/build-default" "$WORK/program" "$out" >"$WORK/default.log" 2>&1 ||
    status=$?
  [ "$status" -eq 3 ] || fail "default build: exit status $status, not the program's 3: $(cat "$WORK/default.log")"
  [ "$(wc -l <"$WORK/default.log")" -eq 1 ] &&
    grep -q '^Serving the test files on http://localhost/testy/' "$WORK/default.log" ||
    fail "default build: the terminal showed: $(cat "$WORK/default.log")"
  served_both "$out" || fail "default build: the test files were not served"
  check_server_gone "$out" "default build"
}

# Ctrl+C while the program runs (SIGINT to the whole process group, as a terminal sends
# it): the program and the server end.
check_interrupt() {
  local out=$WORK/interrupt status=0 pid i
  make_build "$WORK/build-interrupt" LOCALHOST
  setsid env --default-signal=INT "$WITH_SERVER" "$WORK/build-interrupt" "$WORK/program" "$out" wait \
    >"$WORK/interrupt.log" 2>&1 &
  pid=$!
  for i in $(seq 300); do
    [ -e "$out/ready" ] && break
    sleep 0.1
  done
  [ -e "$out/ready" ] || fail "Ctrl+C: the program did not start: $(cat "$WORK/interrupt.log")"
  served_both "$out" || fail "Ctrl+C: the test files were not served"
  kill -INT -- "-$pid"
  timeout 20 tail --pid="$pid" -f /dev/null || fail "Ctrl+C: the script did not end"
  wait "$pid" || status=$?
  [ "$status" -eq 130 ] || fail "Ctrl+C: exit status $status, not 130"
  check_server_gone "$out" "Ctrl+C"
}

# Something already listens on port 80 (a server of the test's own): nothing starts,
# nothing is said, and that server still runs after the program ends.
check_already_listening() {
  local out=$WORK/listening
  make_build "$WORK/build-listening" localhost
  start_server
  timeout 60 "$WITH_SERVER" "$WORK/build-listening" "$WORK/program" "$out" >"$WORK/listening.log" 2>&1 || true
  [ ! -s "$WORK/listening.log" ] || fail "server already listening: the terminal showed: $(cat "$WORK/listening.log")"
  [ "$(cat "$out/listeners")" = "$(ss -Hltnp 'sport = :80' | grep -o 'pid=[0-9]*' | cut -d= -f2 | sort -u)" ] ||
    fail "server already listening: another server was started"
  listening || fail "server already listening: the test's own server was stopped"
  stop_server
}

# A build for a real test server, or a default build with P1_NO_TEST_SERVER=1: nothing
# listens while the program runs.
check_starts_nothing() {
  local name=$1 host=$2 skip=$3 out=$WORK/$1
  make_build "$WORK/build-$name" "$host"
  P1_NO_TEST_SERVER=$skip timeout 60 "$WITH_SERVER" "$WORK/build-$name" "$WORK/program" "$out" \
    >"$WORK/$name.log" 2>&1 || true
  [ -e "$out/ready" ] || fail "$name: the program did not run: $(cat "$WORK/$name.log")"
  [ ! -s "$out/listeners" ] && [ ! -s "$WORK/$name.log" ] ||
    fail "$name: a server was started: $(cat "$WORK/$name.log")"
}

check_default_build
check_interrupt
check_already_listening
check_starts_nothing real-server test.example.com 0
check_starts_nothing skipped localhost 1
echo "PASS"
