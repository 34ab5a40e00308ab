#!/usr/bin/env bash
# A wine session for the Windows tests, sourced by them: one fresh prefix in a temporary folder,
# a virtual X server, and wineserver kept alive until wine_session_end.
#   source tests/win32/wine_session.sh; wine_session_start [depth [WIDTHxHEIGHT]]; wine_run prog args...;
#   wine_session_screen depth [WIDTHxHEIGHT]; ...; wine_session_end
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
  local depth=${1:-24} size=${2:-640x480}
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
}

# A fresh virtual screen of this depth (and size, 640x480 unless given) for the same prefix: the
# server and wine's desktop process start again on it.
wine_session_screen() {
  local depth=$1 size=${2:-640x480}
  if [[ -n ${WINE_XVFB_PID:-} ]]; then
    "$WINESERVER" -k 2>/dev/null
    kill "$WINE_XVFB_PID" 2>/dev/null && wait "$WINE_XVFB_PID" 2>/dev/null
  fi
  # Xvfb writes its display number to the descriptor it is given once it accepts connections.
  rm -f "$WINE_SESSION/display"
  Xvfb -displayfd 3 -screen 0 "${size}x$depth" -nolisten tcp 3>"$WINE_SESSION/display" >"$WINE_SESSION/xvfb.log" 2>&1 &
  WINE_XVFB_PID=$!
  local number="" i
  for ((i = 0; i < 200; i++)); do
    number=$(tr -dc 0-9 2>/dev/null <"$WINE_SESSION/display")
    [[ -n $number ]] && break
    sleep 0.1
  done
  [[ -n $number ]] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$number
  mkdir -p "$WINEPREFIX"
  "$WINESERVER" -p
}

# The Windows name of a file of this machine.
winepath_of() { printf 'Z:%s' "${1//\//\\}"; }

wine_run() { "$WINE" "$@"; }

wine_session_end() {
  [[ -n ${WINEPREFIX:-} ]] && "$WINESERVER" -k 2>/dev/null || true
  [[ -n ${WINE_XVFB_PID:-} ]] && kill "$WINE_XVFB_PID" 2>/dev/null && wait "$WINE_XVFB_PID" 2>/dev/null || true
  [[ -n ${WINE_SESSION:-} && -d $WINE_SESSION ]] && rm -rf "$WINE_SESSION"
  WINE_SESSION="" WINE_XVFB_PID=""
}
