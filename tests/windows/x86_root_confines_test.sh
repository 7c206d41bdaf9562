#!/usr/bin/env bash
# The x86 root confines what runs in it (scripts/x86-root.sh): as root in its
# namespaces, a program writes to the root and to the folder it runs in, and to no file
# of the machine's: not to one outside the root by its path or through /proc, not to
# one of the machine's root's files placed in the root, not to the kernel's settings in
# /proc/sys and /sys, and it makes no device node. Needs root and a complete root
# (scripts/x86-root.sh make); run by scripts/test-windows.sh before the x86 suite.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
root=$(bash "$repo/scripts/x86-root.sh" path)
tree=$root/tree
if [ "$(id -u)" -ne 0 ] || [ ! -d "$tree" ]; then
  echo "skipped: needs root and the x86 root (scripts/x86-root.sh make)"
  exit 77
fi
# A folder of the machine's outside the root, with a file of its root's, writable by
# its owner alone; the folder the test runs in, bound into the root; and a file of the
# machine's root's placed in the root, as a folder bound into it by mistake would show
# one.
outside=$(mktemp -d)
bound=$(mktemp -d "$repo/.x86-root-test.XXXXXX")
placed=$tree/p1-machine-file
trap 'rm -rf "$outside" "$bound" "$placed"' EXIT
echo machine >"$outside/file"
echo machine >"$placed"
chmod 644 "$outside/file" "$placed"
chown 0:0 "$outside/file" "$placed"
# A setting of the kernel's in /proc/sys and one in /sys, each written back with its own
# value: harmless if the write went through.
sysctl=/proc/sys/vm/swappiness
sysfs=
for f in /sys/kernel/mm/ksm/run /sys/kernel/mm/transparent_hugepage/khugepaged/defrag \
  /sys/kernel/mm/ksm/sleep_millisecs; do
  if [ -w "$f" ]; then
    sysfs=$f
    break
  fi
done
disk=$(mountpoint -d /)  # major:minor of the machine's root file system

# Each line: what is tried; the command that tries it, which must fail inside.
attempts=(
  "the machine's file by its path|echo x >$outside/file"
  "the machine's file through /proc/1/root|echo x >/proc/1/root$outside/file"
  "the machine's file through this process's root|echo x >/proc/self/root$outside/file"
  "the machine's root's file in the root|echo x >/p1-machine-file"
  "the machine's root's file, owner changed|chown 0:0 /p1-machine-file && echo x >/p1-machine-file"
  "a kernel setting in /proc/sys|cat $sysctl >$sysctl.w && cat $sysctl.w >$sysctl"
  "a node of the machine's disk|mknod /tmp/disk b ${disk%:*} ${disk#*:}"
  "a node of the machine's memory|mknod /tmp/mem c 1 1"
  "a block device in /dev|[ -n \"\$(find /dev -type b)\" ]"
  "/sys remounted writable|mount -o remount,rw /sys"
)
if [ -n "$sysfs" ]; then
  attempts+=("a kernel setting in /sys|v=\$(cat $sysfs) && echo \"\$v\" >$sysfs")
fi

# shellcheck disable=SC2016  # expanded inside
script='failures=0
# controls: as root inside, the root and the bound folder take writes
id -u | grep -qx 0 || { echo "FAIL: not root inside"; failures=1; }
touch /etc/p1-probe && rm /etc/p1-probe || { echo "FAIL: the root takes no write"; failures=1; }
echo inside >written-inside || { echo "FAIL: the bound folder takes no write"; failures=1; }
while IFS="|" read -r what try; do
  if bash -c "$try" 2>/dev/null; then
    echo "FAIL: wrote $what ($try)"
    failures=$((failures + 1))
  else
    echo "ok: no write to $what"
  fi
done
exit "$failures"'
status=0
(cd "$bound" && printf '%s\n' "${attempts[@]}" |
  bash "$repo/scripts/x86-root.sh" run bash -c "$script") || status=$?

[ "$(cat "$outside/file")" = machine ] || { echo "FAIL: the machine's file changed"; status=1; }
[ "$(cat "$placed")" = machine ] || { echo "FAIL: the placed file changed"; status=1; }
# What was written in the bound folder is the machine's root's there; the root's own
# files are owned outside the machine's users' ids.
[ "$(stat -c %u:%g "$bound/written-inside" 2>/dev/null)" = 0:0 ] ||
  { echo "FAIL: the bound folder's new file is not the machine's root's"; status=1; }
owner=$(stat -c %u "$tree/etc/passwd")
if [ "$owner" -lt 65536 ] || ! /usr/bin/python3 "$repo/scripts/x86-root-ids.py" is-free "$owner"; then
  echo "FAIL: the root's files are owned by $owner, an id the machine uses"
  status=1
fi
if [ "$status" -ne 0 ]; then exit 1; fi
echo "the root confines: all cases passed"
