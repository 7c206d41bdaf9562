# A folder that a script makes for itself in a named cache and may later remove:
# it is known as the script's own by a marker file inside, written when the
# folder is made. A folder without the marker was not made by the script, and is
# neither written into nor removed. Sourced; the functions print their refusals on
# standard error and return 1.

# cache_folder_check DIR MARKER: DIR is an absolute path other than /, and either
# does not exist or is a folder (not a link) that holds MARKER. An existing folder
# without it, even an empty one, is someone else's.
cache_folder_check() {
  local dir=$1 marker=$2
  case "$dir" in
    /?*) ;;
    *) echo "the folder must be an absolute path other than / ($dir)" >&2; return 1 ;;
  esac
  [ -e "$dir" ] || [ -L "$dir" ] || return 0
  if [ -d "$dir" ] && [ ! -L "$dir" ] && [ -e "$dir/$marker" ]; then return 0; fi
  echo "$dir exists and was not made by this script (no $marker in it): it is left as" \
    "it is. Name a new folder, or remove that one yourself." >&2
  return 1
}

# cache_folder_claim DIR MARKER: makes DIR (with its parents) and its MARKER.
cache_folder_claim() {
  cache_folder_check "$1" "$2" || return 1
  mkdir -p "$1"
  chmod 700 "$1"
  [ -e "$1/$2" ] || echo "made by project1's scripts; removed by them with all it holds" >"$1/$2"
}

# cache_folder_remove DIR MARKER: removes DIR with all it holds if it carries MARKER;
# nothing to do when DIR is not there.
cache_folder_remove() {
  [ -e "$1" ] || return 0
  cache_folder_check "$1" "$2" || return 1
  # Anything still mounted inside (a run cut short) is not removed through.
  if grep -q " $1/" /proc/self/mounts; then
    echo "something is still mounted under $1; not removed" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}
