#!/usr/bin/env python3
"""The x86 root's ids (scripts/x86-root.sh): the root's user namespace maps its ids
0-65535 to a range of the machine's ids that nothing on it uses, and the root's files
are owned in that range.

  x86-root-ids.py free                 prints the first free range's start
  x86-root-ids.py is-free BASE         exits 0 when BASE..BASE+65535 is still free
  x86-root-ids.py shift TREE BASE      moves TREE's owners (ids 0-65535) up by BASE
  x86-root-ids.py bind PID SRC TARGET [idmap]
                                       mounts folder SRC (with what is mounted in it)
                                       at TARGET in the mount namespace of process PID;
                                       with idmap, id-mapped through PID's user
                                       namespace: what the machine's root owns there,
                                       the namespace's root owns
  x86-root-ids.py can-bind PID SRC     exits 0 when SRC's file system takes an
                                       id-mapped mount
"""
import ctypes
import os
import stat
import sys

SIZE = 65536
# Above the ranges that useradd hands out in /etc/subuid and /etc/subgid (from 100000
# up) and the container ranges of systemd (0x80000-0x6fffffff); below 2^31, which
# some programs take for a negative id.
FIRST = 0x70000000
LAST = 0x7FFE0000

libc = ctypes.CDLL(None, use_errno=True)
NR_OPEN_TREE, NR_MOVE_MOUNT, NR_MOUNT_SETATTR = 428, 429, 442
AT_FDCWD = -100
AT_EMPTY_PATH = 0x1000
AT_RECURSIVE = 0x8000
OPEN_TREE_CLONE, OPEN_TREE_CLOEXEC = 1, 0o2000000
MOVE_MOUNT_F_EMPTY_PATH = 0x4
MOUNT_ATTR_IDMAP = 0x100000
CLONE_NEWNS = 0x20000


class MountAttr(ctypes.Structure):
    _fields_ = [("attr_set", ctypes.c_uint64), ("attr_clr", ctypes.c_uint64),
                ("propagation", ctypes.c_uint64), ("userns_fd", ctypes.c_uint64)]


def check(result, what):
    if result < 0:
        err = ctypes.get_errno()
        sys.exit(f"x86-root: {what}: {os.strerror(err)}")
    return result


def used_ranges():
    """The ids that the machine's users, groups and subordinate ranges take."""
    ranges = []
    for path in ("/etc/passwd", "/etc/group"):
        try:
            with open(path) as f:
                for line in f:
                    fields = line.split(":")
                    if len(fields) > 2 and fields[2].isdigit():
                        ranges.append((int(fields[2]), 1))
                        if path == "/etc/passwd" and fields[3].isdigit():
                            ranges.append((int(fields[3]), 1))
        except FileNotFoundError:
            pass
    for path in ("/etc/subuid", "/etc/subgid"):
        try:
            with open(path) as f:
                for line in f:
                    fields = line.strip().split(":")
                    if len(fields) == 3 and fields[1].isdigit() and fields[2].isdigit():
                        ranges.append((int(fields[1]), int(fields[2])))
        except FileNotFoundError:
            pass
    return ranges


def is_free(base):
    return all(start + count <= base or start >= base + SIZE
               for start, count in used_ranges())


def shift(tree, base):
    """Every file's owner and group moved up by base; set-id bits kept (chown drops them)."""
    def move(path):
        st = os.lstat(path)
        if st.st_uid >= SIZE or st.st_gid >= SIZE:
            return
        os.lchown(path, base + st.st_uid, base + st.st_gid)
        if not stat.S_ISLNK(st.st_mode) and st.st_mode & (stat.S_ISUID | stat.S_ISGID):
            os.chmod(path, stat.S_IMODE(st.st_mode))
    dev = os.lstat(tree).st_dev
    move(tree)
    for top, dirs, files in os.walk(tree):
        # the root's own file system only: nothing mounted inside it is touched
        dirs[:] = [d for d in dirs if os.lstat(os.path.join(top, d)).st_dev == dev]
        for name in dirs + files:
            move(os.path.join(top, name))


def clone(src, recursive):
    flags = OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | (AT_RECURSIVE if recursive else 0)
    return check(libc.syscall(NR_OPEN_TREE, AT_FDCWD, src.encode(), flags),
                 f"no copy of the mount of {src}")


def idmapped_clone(pid, src):
    tree = clone(src, False)
    userns = os.open(f"/proc/{pid}/ns/user", os.O_RDONLY | os.O_CLOEXEC)
    attr = MountAttr(MOUNT_ATTR_IDMAP, 0, 0, userns)
    check(libc.syscall(NR_MOUNT_SETATTR, tree, b"", AT_EMPTY_PATH, ctypes.byref(attr),
                       ctypes.sizeof(attr)),
          f"the file system of {src} takes no id-mapped mount")
    os.close(userns)
    return tree


def main():
    cmd = sys.argv[1] if len(sys.argv) > 1 else ""
    if cmd == "free":
        for base in range(FIRST, LAST, SIZE):
            if is_free(base):
                print(base)
                return
        sys.exit("x86-root: no free range of 65536 ids above 0x70000000")
    elif cmd == "is-free":
        sys.exit(0 if is_free(int(sys.argv[2])) else 1)
    elif cmd == "shift":
        shift(sys.argv[2], int(sys.argv[3]))
    elif cmd == "can-bind":
        idmapped_clone(sys.argv[2], sys.argv[3])
    elif cmd == "bind":
        pid, src, target = sys.argv[2:5]
        idmap = sys.argv[5:] == ["idmap"]
        tree = idmapped_clone(pid, src) if idmap else clone(src, True)
        mntns = os.open(f"/proc/{pid}/ns/mnt", os.O_RDONLY | os.O_CLOEXEC)
        check(libc.setns(mntns, CLONE_NEWNS), "no entry into the root's mount namespace")
        check(libc.syscall(NR_MOVE_MOUNT, tree, b"", AT_FDCWD, target.encode(),
                           MOVE_MOUNT_F_EMPTY_PATH), f"no mount at {target}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
