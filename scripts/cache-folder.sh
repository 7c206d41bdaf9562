# A folder that a script makes for itself in a named cache and may later remove:
# it is known as the script's own by a marker file inside, written when the
# folder is made. A folder without the marker was not made by the script, and is
# neither written into nor removed. Sourced; the functions print their refusals on
# standard error and return 1.

# cache_folder_check DIR MARKER: DIR is an absolute path other than /, and either
# does not exist, or is empty, or holds MARKER.
cache_folder_check() {
  local dir=$1 marker=$2
  case "$dir" in
    /*) [ "$dir" != / ] || { echo "the folder must not be /" >&2; return 1; } ;;
    *) echo "the folder $dir is not an absolute path" >&2; return 1 ;;
  esac
  [ -e "$dir" ] || return 0
  [ -d "$dir" ] || { echo "$dir is there and is not a folder; it is left alone" >&2; return 1; }
  [ -e "$dir/$marker" ] && return 0
  [ -z "$(ls -A "$dir")" ] && return 0
  echo "$dir holds files and no $marker: it was not made by this script, so it is" \
    "neither used nor removed; name another folder or empty it" >&2
  return 1
}

# cache_folder_claim DIR MARKER: makes DIR (with its parents) and its MARKER.
cache_folder_claim() {
  cache_folder_check "$1" "$2" || return 1
  mkdir -p "$1"
  [ -e "$1/$2" ] || echo "made by project1's scripts; removed by them with all it holds" >"$1/$2"
}

# cache_folder_remove DIR MARKER: removes DIR with all it holds if it carries MARKER;
# nothing to do when DIR is not there.
cache_folder_remove() {
  [ -e "$1" ] || return 0
  cache_folder_check "$1" "$2" || return 1
  [ -e "$1/$2" ] || { echo "$1 is empty and holds no $2: left alone" >&2; return 1; }
  # Anything still mounted inside (a run cut short) is not removed through.
  if grep -q " $1/" /proc/self/mounts; then
    echo "something is still mounted under $1; not removed" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}
