#!/usr/bin/env bash
# scripts/x86-root.sh touches only a folder of its own: P1_X86_ROOT naming an existing
# folder that it did not make (a file in it, or empty) is refused by "make", "remove"
# and "prepare", with a message that says why, and nothing in or beside the folder
# changes; a folder with the script's marker is removed. Makes no root (needs root:
# "make" refuses a non-root caller first).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# What is in and beside a folder: names, sizes and contents.
listing() { (cd "$work" && find . -printf '%p %s\n' | sort && find . -type f -exec md5sum {} + | sort); }

# refused CASE COMMAND: the command, run on the folder $work/$case, fails, says that the
# folder was not made by the script, and leaves everything under $work as it was.
refused() {
  local case=$1 command=$2 before out status=0
  before=$(listing)
  out=$(cd "$repo" && P1_X86_ROOT=$work/$case timeout 60 bash scripts/x86-root.sh "$command" 2>&1) ||
    status=$?
  if [ "$command" = prepare ]; then
    # prepare starts nothing for such a folder and is not an error
    [ "$status" -eq 0 ] || fail "$case: prepare failed: $out"
  else
    [ "$status" -ne 0 ] || fail "$case: $command was not refused"
    grep -q "was not made by this script" <<<"$out" || fail "$case: $command did not say why: $out"
  fi
  [ "$(listing)" = "$before" ] || fail "$case: $command changed the folders: $(listing)"
  echo "ok: $case: $command refused"
}

mkdir -p "$work/with-a-file" "$work/empty"
echo "the user's own" >"$work/with-a-file/notes.txt"
ln -s "$work/with-a-file" "$work/a-link"
for case in with-a-file empty a-link; do
  for command in make remove prepare; do refused "$case" "$command"; done
done
[ "$(cat "$work/with-a-file/notes.txt")" = "the user's own" ] || fail "the user's file changed"

# A relative path and / are refused before anything else.
for path in relative/x86-root /; do
  if out=$(P1_X86_ROOT=$path bash "$repo/scripts/x86-root.sh" remove 2>&1); then
    fail "P1_X86_ROOT=$path was not refused"
  fi
  grep -q "absolute path other than /" <<<"$out" || fail "P1_X86_ROOT=$path: $out"
done

# A folder with the marker (as "make" leaves it) is the script's own: removed whole.
mkdir -p "$work/ours/tree/etc"
echo marker >"$work/ours/.p1-x86-root"
touch "$work/ours/make.log" "$work/ours/lock"
P1_X86_ROOT=$work/ours bash "$repo/scripts/x86-root.sh" remove || fail "the script's folder was refused"
[ ! -e "$work/ours" ] || fail "the script's folder was not removed"
# An absent folder: removing it is nothing to do.
P1_X86_ROOT=$work/absent bash "$repo/scripts/x86-root.sh" remove || fail "removing an absent folder failed"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "all cases passed"
