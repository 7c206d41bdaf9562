# Shared steps of the Windows end-to-end runs under wine (tests/windows/e2e.sh,
# bench/windows_memory.sh): the steps of tests/e2e/lib.sh, then wine, p1probe.exe and
# the Windows program. Sourced with the path of Project1.exe as first argument.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

BUILD=$(cd "$(dirname "$BINARY")" && pwd)
PROBE=${P1_PROBE:-$BUILD/p1probe.exe}

# Stops the wineserver of the test's prefix, and only that one: nothing before
# start_wine has named the prefix (WINEPREFIX unset would mean the caller's ~/.wine).
stop_wine() { [ -z "${WINE_STARTED:-}" ] || wineserver -k 2>/dev/null || true; }

# Starts the wineserver for the prefix inside this namespace, on this display. Wine's
# home and XDG folders sit beside the prefix, which links its user folders into them,
# and wine makes no menu entries or file associations (winemenubuilder off).
start_wine() {
  export WINEPREFIX=${P1_WINEPREFIX:-$BUILD/wineprefix}
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEARCH=win64
  local home
  home=$(dirname "$WINEPREFIX")/wine-home
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state
  mkdir -p "$WINEPREFIX" "$HOME"
  WINE_STARTED=1
  trap 'stop_wine; cleanup' EXIT
  stop_wine
  wineserver -p
  # The first start creates or updates the prefix; its output goes to files (the
  # services it starts would hold a pipe open).
  wine cmd /c exit >"$WORK/prefix.out" 2>"$WORK/prefix.err" </dev/null ||
    fail "wine could not set up its prefix: $(tail -c 2000 "$WORK/prefix.err")"
  # The fonts of the program's stored description ("MS Sans Serif") and of the
  # system's boxes (Tahoma).
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  mkdir -p "$fonts"
  cp -n /usr/share/wine/fonts/* "$fonts/" 2>/dev/null || true
}

# The program's processes under wine: every process of the test's own prefix. Wine
# starts a program that another starts (start, a session's restart) in a process that
# it forks twice, so that it is no child of the one that asked.
program_pids() {
  local file
  for file in $(grep -lzx "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    file=${file#/proc/}
    echo "${file%/environ}"
  done
}

# Sets the proxy of the Internet Settings in wine's registry, where the URL download
# service takes it from, to host:port $1; with no argument, switches it off and
# removes it.
set_system_proxy() {
  local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
  if [ -n "${1:-}" ]; then
    wine reg add "$key" /v ProxyServer /t REG_SZ /d "$1" /f &&
      wine reg add "$key" /v ProxyEnable /t REG_DWORD /d 1 /f
  else
    wine reg add "$key" /v ProxyEnable /t REG_DWORD /d 0 /f &&
      { wine reg delete "$key" /v ProxyServer /f || true; }
  fi
} >>"$WORK/reg.log" 2>&1

probe() { wine "$PROBE" "$@" 2>>"$WORK/probe.err" | tr -d '\r'; }

# Starts Project1.exe copied into the folder $1 (default: the test's own app folder)
# and waits for Form1; sets APP_DIR, APP_PID and WID.
start_windows_program() {
  APP_DIR=${1:-$WORK/app}
  mkdir -p "$APP_DIR"
  cp "$BINARY" "$APP_DIR/Project1.exe"
  (cd "$APP_DIR" && exec wine ./Project1.exe) >"$WORK/program.log" 2>&1 &
  APP_PID=$!
  PIDS+=("$APP_PID")
  probe wait Form1 60 >/dev/null || fail "the window Form1 did not appear"
  WID=$(wait_window '^Form1$') || fail "no X window for Form1"
}

# With P1_SCREENSHOTS set to a folder, saves the screen there as $1.png, cut to
# what is on it (for the README).
snap() {
  [ -n "${P1_SCREENSHOTS:-}" ] || return 0
  sleep 0.5
  import -window root "$WORK/screen.png" && convert "$WORK/screen.png" -trim +repage \
    "$P1_SCREENSHOTS/$1.png"
}

# Waits up to 20 s until the program's taskbar entry shows it minimised.
wait_minimised() {
  local i
  for i in $(seq 100); do
    [ "$(probe taskbar Project1)" = minimised ] && return 0
    sleep 0.2
  done
  return 1
}

# Clicks a button of Form1 at client coordinates and waits for a box.
click_button() {
  click_at "$WID" "$1" "$2"
  probe wait Project1 30 >/dev/null || fail "no box after the click at $1,$2"
}

# The seven lines of a box's copy with caption Project1 and text $1, as p1probe prints them.
seven_lines() {
  local d='---------------------------\r\n'
  printf '%sProject1\\r\\n%s%s\\r\\n%sOK   \\r\\n%s\n' "$d" "$d" "$1" "$d" "$d"
}

# Ctrl+C in the open message box; what it put on the clipboard.
copy_message_box() {
  probe clipboard >/dev/null  # the clipboard is readable before
  xdotool key --clearmodifiers ctrl+c
  sleep 0.3
  probe clipboard
}

# Checks the open message box's Ctrl+C copy against the text $1; $2 names the case in
# a failure.
expect_box_text() {
  local copied
  copied=$(copy_message_box)
  [ "$copied" = "$(seven_lines "$1")" ] || fail "$2: $copied"
}

# Presses key $1 and waits until the box has gone.
close_box_with() {
  xdotool key --clearmodifiers "$1"
  probe gone Project1 10 || fail "the box did not close on $1"
}
