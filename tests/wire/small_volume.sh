#!/usr/bin/env bash
# Runs a test program (the arguments) with P1_SMALL_VOLUME naming a folder on a
# 16 MiB tmpfs, mounted in a private mount namespace so that nobody else sees it and
# it goes when the program ends. As root (CI) with `unshare -m`; otherwise in a user
# namespace of its own (`unshare -r -m`) where the system allows one. Exits with 77
# (skipped) where neither can be made.
set -euo pipefail
if [[ -z ${P1_SMALL_VOLUME_NS:-} ]]; then
  if [[ $(id -u) -eq 0 ]]; then
    ns=(unshare -m --propagation private)
  else
    ns=(unshare -r -m --propagation private)
  fi
  if ! "${ns[@]}" true 2>/dev/null; then
    echo "skipped: no private mount namespace for the small volume (${ns[*]} failed)" >&2
    exit 77
  fi
  P1_SMALL_VOLUME_NS=1 exec "${ns[@]}" bash "$0" "$@"
fi
volume=$(mktemp -d "${TMPDIR:-/tmp}/p1_small_volume.XXXXXX")
trap 'umount "$volume" 2>/dev/null || true; rmdir "$volume"' EXIT
mount -t tmpfs -o size=16m,mode=0700 p1_small_volume "$volume"
P1_SMALL_VOLUME=$volume "$@"
