# The one way every script here starts nginx; source it, then call nginx_start.
#
# nginx_start TEMPLATE PREFIX LISTEN ROOT [SED-EXPRESSION...]
#   Writes PREFIX/nginx.conf from TEMPLATE (server/nginx.conf.in or
#   bench/nginx.conf.in) with @PREFIX@, @LISTEN@ and @ROOT@ filled in and any further
#   sed expressions applied, then starts nginx on it in the background, in the
#   foreground of its own process (the templates say "daemon off"). NGINX_PID is its
#   process id, PREFIX/error.log its error log. Waiting until it answers is the
#   caller's: each caller knows what it serves.
nginx_start() {
  local template=$1 prefix=$2 listen=$3 root=$4 expression
  shift 4
  local edits=(-e "s|@PREFIX@|$prefix|g" -e "s|@LISTEN@|$listen|g" -e "s|@ROOT@|$root|g")
  for expression in "$@"; do edits+=(-e "$expression"); done
  mkdir -p "$prefix"
  sed "${edits[@]}" "$template" >"$prefix/nginx.conf"
  "$(command -v nginx || echo /usr/sbin/nginx)" -p "$prefix" -c "$prefix/nginx.conf" \
    -e "$prefix/error.log" &
  NGINX_PID=$!
}
