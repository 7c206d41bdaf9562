# shellcheck shell=bash
# Private namespaces for the end-to-end tests and the benchmarks: a script enters them
# by running itself again inside them, and knows it is inside from the kernel's
# namespace ids, never from a variable alone (one left in a shell would otherwise make
# the servers start on the machine's own loopback).

# enter_namespaces KIND... -- COMMAND [ARGUMENT...]: replaces this process with COMMAND
# in new namespaces of the kinds named (net, mnt), noting for in_own_namespace the
# process and the namespace of each kind that it leaves.
enter_namespaces() {
  local flags=()
  while [ "$1" != -- ]; do
    case $1 in
      net) flags+=(--net) ;;
      mnt) flags+=(--mount) ;;
      *) echo "enter_namespaces: no kind $1" >&2; return 2 ;;
    esac
    export "P1_LEFT_NS_$1=$$ $(readlink "/proc/self/ns/$1")"
    shift
  done
  shift
  exec unshare "${flags[@]}" "$@"
}

# Whether this process runs in a namespace of the kind $1 (net or mnt) that
# enter_namespaces made for it: the note names this process (unshare and exec keep its
# id), and its namespace is no longer the one it left.
in_own_namespace() {
  local note=P1_LEFT_NS_$1 pid left
  read -r pid left <<<"${!note:-}"
  [ "${pid:-}" = "$$" ] && [ -n "${left:-}" ] && [ "$(readlink "/proc/self/ns/$1")" != "$left" ]
}
