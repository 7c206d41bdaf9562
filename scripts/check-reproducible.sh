#!/usr/bin/env bash
# Checks that the release archives are the same bytes whoever builds them: clones the
# last commit twice, into two temporary folders of different names, runs
# scripts/package.sh in each, one after the other (so at different times), and
# compares their SHA256SUMS. On a difference it names the files inside the archives
# that differ, and keeps both clones for a closer look (cmp -l, objdump).
# Usage: scripts/check-reproducible.sh [package.sh arguments]   (as root, like package.sh)
# Both builds see this environment: with P1_SIGN_PKCS12 and P1_SIGN_PASSWORD_FILE set
# they sign the Windows programs with that certificate, and the check shows that a
# signed release is the same bytes too (not with P1_SIGN_TIMESTAMP_URL: a timestamp
# differs every time).
# P1_REPRO_DIR names the folder for the clones (default: a new temporary one); with
# a compiler cache, a second check in the same folder takes the compiled objects of
# the first, each compiled in its own clone's folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
  echo "note: changes not committed are not in the check; it builds $commit" >&2
if [ -n "${P1_REPRO_DIR:-}" ]; then
  work=$P1_REPRO_DIR keep=1
  mkdir -p "$work"
else
  work=$(mktemp -d) keep=
fi
start=$SECONDS

for n in 1 2; do
  # Different names and depths, so that no path of the first build fits the second.
  clone=$work/$n-$(printf 'x%.0s' $(seq 1 $((n * 5))))/Project1
  rm -rf "$clone"
  git clone -q --no-hardlinks "$repo" "$clone"
  git -C "$clone" checkout -q "$commit"
  t0=$SECONDS
  echo "build $n in $clone, $(date -u +%H:%M:%S)"
  bash "$clone/scripts/package.sh" "$@" >"$work/package-$n.log" 2>&1 ||
    { tail -n 30 "$work/package-$n.log" >&2; echo "package.sh failed; see $work" >&2; exit 1; }
  echo "build $n: $((SECONDS - t0)) s"
  outs[$n]=$clone/out
done

if cmp -s "${outs[1]}/SHA256SUMS" "${outs[2]}/SHA256SUMS"; then
  cat "${outs[1]}/SHA256SUMS"
  echo "PASS: two builds of $commit give the same archives ($((SECONDS - start)) s in all)"
  [ -n "$keep" ] || rm -rf "$work"
  exit 0
fi

diff "${outs[1]}/SHA256SUMS" "${outs[2]}/SHA256SUMS" >&2 || true
while read -r _ archive; do
  cmp -s "${outs[1]}/$archive" "${outs[2]}/$archive" && continue
  for n in 1 2; do
    mkdir -p "$work/unpacked-$n/$archive"
    case $archive in
      *.zip) unzip -q "${outs[$n]}/$archive" -d "$work/unpacked-$n/$archive" ;;
      *.tar.gz) tar -xzf "${outs[$n]}/$archive" -C "$work/unpacked-$n/$archive" ;;
    esac
  done
  echo "$archive: files that differ:" >&2
  diff -rq "$work/unpacked-1/$archive" "$work/unpacked-2/$archive" >&2 ||
    echo "  none: the archive's own entries (times, order, owners, compression) differ" >&2
done <"${outs[1]}/SHA256SUMS"
echo "FAIL: two builds of $commit differ; both are kept in $work" >&2
exit 1
