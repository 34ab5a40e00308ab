#!/usr/bin/env bash
# The Windows program's speed under wine on a 1920 x 1080 x 24 virtual screen: for each animated
# saver, the time from starting the process to its first picture on the screen, and the CPU share
# of one core that the program's process takes while it runs (the saver steps every 30 ms, so
# this share is also its per-tick cost as a share of the period), beside wineserver's and the X
# server's. Stage at 1 (Scale 1), as the desktop figures.
#   bash bench/wine_speed.sh BUILD_FOLDER [seconds measured, default 10]
# LUMIDREA_MODES="3 4" measures only those savers; LUMIDREA_WINE_SIZE=640x480 another screen.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: wine_speed.sh BUILD_FOLDER [SECONDS]}")
seconds=${2:-10}
source "$here/../tests/win32/wine_session.sh"
trap wine_session_end EXIT
wine_session_start 24 "${LUMIDREA_WINE_SIZE:-1920x1080}" >/dev/null 2>&1 || { echo "no wine session"; exit 1; }
key='HKCU\SOFTWARE\KOBALTINE\QIRVA'
# LUMIDREA_WINE_CSMT=0: wine's Direct3D layer (under its DirectDraw) without its command-stream
# thread, which waits for work by spinning.
[[ -n ${LUMIDREA_WINE_CSMT:-} ]] &&
  wine_run reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d "$LUMIDREA_WINE_CSMT" /f >/dev/null 2>&1
ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
names=([1]=wandering [2]=revue [3]=rose [4]=finger)
printf '| saver | start to first frame | program CPU | wineserver CPU | X server CPU |\n|---|---:|---:|---:|---:|\n'
for mode in ${LUMIDREA_MODES:-1 2 3 4}; do
  wine_run reg add "$key" /v SaverNum /t REG_DWORD /d "$mode" /f >/dev/null 2>&1
  wine_run reg add "$key" /v Scale /t REG_DWORD /d 1 /f >/dev/null 2>&1
  xdotool mousemove 100 100
  start=$(date +%s%N)
  (cd "$build" && wine_run ./LUMIDREA.scr /s) >/dev/null 2>&1 &
  job=$!
  # The first picture: the screen is no longer one colour (polled, so the figure is an upper bound
  # by up to one screenshot's time).
  first=""
  for ((i = 0; i < 300; i++)); do
    if [[ $(import -window root -format '%k' info: 2>/dev/null) -gt 1 ]]; then
      first=$((($(date +%s%N) - start) / 1000000))
      break
    fi
  done
  sleep 2
  pid=$(pgrep -n -f 'LUMIDREA.scr /s')
  server=$(pgrep -n -f wineserver)
  p0=$(cpu_of "$pid") s0=$(cpu_of "$server") x0=$(cpu_of "$WINE_XVFB_PID")
  sleep "$seconds"
  p1=$(cpu_of "$pid") s1=$(cpu_of "$server") x1=$(cpu_of "$WINE_XVFB_PID")
  share() { awk -v a="$1" -v b="$2" -v t="$ticks" -v s="$seconds" 'BEGIN {printf "%.2f %%", (b - a) / t / s * 100}'; }
  printf '| %s | %s ms | %s | %s | %s |\n' "${names[$mode]}" "${first:-?}" "$(share "$p0" "$p1")" \
    "$(share "$s0" "$s1")" "$(share "$x0" "$x1")"
  pkill -P "$job" 2>/dev/null
  wait "$job" 2>/dev/null
  sleep 1
done
