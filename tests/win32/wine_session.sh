#!/usr/bin/env bash
# A wine session for the Windows tests, sourced by them: one fresh prefix in a temporary folder,
# a virtual X server, and wineserver kept alive until wine_session_end.
#   source tests/win32/wine_session.sh; wine_session_start [depth [WIDTHxHEIGHT [monitors]]];
#   wine_run prog args...; wine_session_screen depth [WIDTHxHEIGHT [monitors]]; ...; wine_session_end
# monitors: 1; 2, two of that size side by side, the left one the primary; 2left, the same with the
# primary on the right (the other monitor then lies at negative coordinates).
# Sets WINEPREFIX, DISPLAY and WINE_SESSION (the temporary folder).

# The tests' failures: each `fail` counts one against the test named in $current and keeps a
# screenshot in $LUMIDREA_SCREENSHOTS (named after the test, behind $screenshot_prefix) when set.
failures=0
current=""
fail() {
  echo "FAIL [$current] $*"
  failures=$((failures + 1))
  if [[ -n ${LUMIDREA_SCREENSHOTS:-} ]]; then
    mkdir -p "$LUMIDREA_SCREENSHOTS"
    import -window root "$LUMIDREA_SCREENSHOTS/${screenshot_prefix:-}${current// /_}.png" 2>/dev/null || true
  fi
}

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
[[ -x $WINESERVER ]] || WINESERVER=/usr/lib/wine/wineserver

wine_session_start() {
  local depth=${1:-24} size=${2:-640x480} monitors=${3:-1}
  WINE_SESSION=$(mktemp -d /tmp/lumidrea-wine.XXXXXX)
  export WINEPREFIX=$WINE_SESSION/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine_session_screen "$depth" "$size" || return 1
  "$WINE" wineboot -i >"$WINE_SESSION/wineboot.log" 2>&1
  # Japanese fonts for the dialog's and the messages' names of them, and windows without frames.
  local reg=$WINE_SESSION/setup.reg
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"ＭＳ Ｐゴシック"="IPAPGothic"' '"MS PGothic"="IPAPGothic"' '"MS UI Gothic"="IPAPGothic"' \
    '"MS Shell Dlg"="IPAPGothic"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"' '' |
    iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg.utf16"
  mv "$reg.utf16" "$reg"
  "$WINE" regedit /S "$(winepath_of "$reg")" >/dev/null 2>&1
  # Wine's first start of a prefix leaves two service managers running, and then a program that
  # has to start wine's desktop process again waits 10 s for a service that never starts: the
  # server starts again (also for a new screen), so every later program meets one service manager.
  if [[ $monitors == 1 ]]; then wine_session_restart; else wine_session_screen "$depth" "$size" "$monitors"; fi
}

wine_session_restart() {
  "$WINESERVER" -k 2>/dev/null
  "$WINESERVER" -w 2>/dev/null
  "$WINESERVER" -p
}

# A fresh virtual screen of this depth (and size, 640x480 unless given; with 2 or 2left monitors,
# two of that size side by side) for the same prefix: the server and wine's desktop process start
# again on it. Two monitors are two screens of a nested X server joined by Xinerama (the virtual
# server cannot place its screens side by side), which wine reads when it does not ask RandR.
wine_session_screen() {
  local depth=$1 size=${2:-640x480} monitors=${3:-1}
  if [[ -n ${WINE_XVFB_PID:-} ]]; then
    "$WINESERVER" -k 2>/dev/null
    [[ -n ${WINE_XEPHYR_PID:-} ]] && kill "$WINE_XEPHYR_PID" 2>/dev/null && wait "$WINE_XEPHYR_PID" 2>/dev/null
    kill "$WINE_XVFB_PID" 2>/dev/null && wait "$WINE_XVFB_PID" 2>/dev/null
  fi
  WINE_XEPHYR_PID=""
  local width=${size%x*} height=${size#*x} count=${monitors%left}
  # Each server writes its display number to the descriptor it is given once it accepts connections.
  # Xvfb keeps its state when the last client goes (wine's desktop process ends a few seconds after
  # wine starts): a picture a test puts on the root window stays there.
  rm -f "$WINE_SESSION/display" "$WINE_SESSION/nested"
  Xvfb -displayfd 3 -noreset -screen 0 "$((width * count))x${height}x$depth" -nolisten tcp 3>"$WINE_SESSION/display" \
    >"$WINE_SESSION/xvfb.log" 2>&1 &
  WINE_XVFB_PID=$!
  wine_session_display "$WINE_SESSION/display" || { echo "Xvfb did not start" >&2; return 1; }
  if ((count == 2)); then
    # The first screen is the primary. A white root, so that what covers the other monitor shows.
    local first=0,0 second=$width,0
    [[ $monitors == 2left ]] && first=$width,0 second=0,0
    Xephyr -displayfd 3 -origin "$first" -screen "${size}x$depth" -origin "$second" -screen "${size}x$depth" \
      +xinerama -wr -no-host-grab -nolisten tcp 3>"$WINE_SESSION/nested" >"$WINE_SESSION/xephyr.log" 2>&1 &
    WINE_XEPHYR_PID=$!
    wine_session_display "$WINE_SESSION/nested" || { echo "Xephyr did not start" >&2; return 1; }
  fi
  mkdir -p "$WINEPREFIX"
  "$WINESERVER" -p
  # Wine takes the monitors from RandR (one output here) unless told not to; it reads this when
  # its desktop process starts, so the server starts again once it changed.
  local randr=Y
  ((count == 2)) && randr=N
  if [[ -f $WINEPREFIX/system.reg && ${WINE_SESSION_RANDR:-Y} != "$randr" ]]; then
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d "$randr" /f >/dev/null 2>&1
    "$WINESERVER" -k 2>/dev/null
    "$WINESERVER" -p
    WINE_SESSION_RANDR=$randr
  fi
}

# Waits until the server writing to this file has written its display number; sets DISPLAY.
wine_session_display() {
  local number="" i
  for ((i = 0; i < 200; i++)); do
    number=$(tr -dc 0-9 2>/dev/null <"$1")
    [[ -n $number ]] && break
    sleep 0.1
  done
  [[ -n $number ]] || return 1
  export DISPLAY=:$number
}

# Whether wine's desktop process of this session runs (it ends a little after the last program).
wine_desktop_running() {
  local pid
  for pid in $(pgrep -u "$(id -u)" -f 'explorer.exe /desktop'); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

# Builds the screen watcher (screen_wait.c) for this session once; prints its path.
screen_wait_tool() {
  local tool=$WINE_SESSION/screen_wait
  [[ -x $tool ]] || cc -O2 -o "$tool" "$(dirname "${BASH_SOURCE[0]}")/screen_wait.c" -lX11 || return 1
  echo "$tool"
}

# The Windows name of a file of this machine.
winepath_of() { printf 'Z:%s' "${1//\//\\}"; }

wine_run() { "$WINE" "$@"; }

wine_session_end() {
  [[ -n ${WINEPREFIX:-} ]] && "$WINESERVER" -k 2>/dev/null || true
  [[ -n ${WINE_XEPHYR_PID:-} ]] && kill "$WINE_XEPHYR_PID" 2>/dev/null && wait "$WINE_XEPHYR_PID" 2>/dev/null || true
  [[ -n ${WINE_XVFB_PID:-} ]] && kill "$WINE_XVFB_PID" 2>/dev/null && wait "$WINE_XVFB_PID" 2>/dev/null || true
  [[ -n ${WINE_SESSION:-} && -d $WINE_SESSION ]] && rm -rf "$WINE_SESSION"
  WINE_SESSION="" WINE_XVFB_PID="" WINE_XEPHYR_PID="" WINE_SESSION_RANDR=""
}
