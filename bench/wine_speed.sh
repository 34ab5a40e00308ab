#!/usr/bin/env bash
# The Windows program's speed under wine on a 1920 x 1080 x 24 virtual screen: for each animated
# saver, the time from starting the process to its first picture on the screen, and the CPU share
# of one core that the program's process takes while it runs (the saver steps every 30 ms, so
# this share is also its per-tick cost as a share of the period), beside wineserver's and the X
# server's. Stage at 1 (Scale 1), as the desktop figures. Beside them, wine's own share:
# wine_probe.exe's start to a first picture painted with GDI and with DirectDraw set up as the
# program does it, and the time of each DirectDraw call a step makes.
#   bash bench/wine_speed.sh BUILD_FOLDER [seconds measured, default 10]
# LUMIDREA_MODES="3 4" measures only those savers; LUMIDREA_WINE_SIZE=640x480 another screen.
# Every start waits until wine's desktop process of the last one has ended, as a screen saver's
# start meets it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: wine_speed.sh BUILD_FOLDER [SECONDS]}")
seconds=${2:-10}
source "$here/../tests/win32/wine_session.sh"
trap wine_session_end EXIT
wine_session_start 24 "${LUMIDREA_WINE_SIZE:-1920x1080}" >/dev/null 2>&1 || { echo "no wine session"; exit 1; }
watch=$(screen_wait_tool) || { echo "the screen watcher does not build"; exit 1; }
key='HKCU\SOFTWARE\KOBALTINE\QIRVA'
# LUMIDREA_WINE_CSMT=0: wine's Direct3D layer (under its DirectDraw) without its command-stream
# thread, which waits for work by spinning.
[[ -n ${LUMIDREA_WINE_CSMT:-} ]] &&
  wine_run reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d "$LUMIDREA_WINE_CSMT" /f >/dev/null 2>&1
ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# The newest process of this session (its wine prefix) whose command line matches.
session_pid() {
  local pid
  for pid in $(pgrep -u "$(id -u)" -f "$1" | sort -rn); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && { echo "$pid"; return; }
  done
}
desktop_gone() {
  local i
  for ((i = 0; i < 300; i++)); do
    wine_desktop_running || return 0
    sleep 0.1
  done
}
# Starts `program args...` in the build folder (the background job $job); sets $first to the
# milliseconds to its first picture.
first_picture() {
  desktop_gone
  xdotool mousemove 100 100
  local start seen
  start=$(date +%s%3N)
  (cd "$build" && wine_run "$@") >/dev/null 2>&1 &
  job=$!
  first="?"
  seen=$("$watch" 30000) && first=$((seen - start))
}
stop_job() {
  xdotool mousemove_relative 1 0
  sleep 0.3
  xdotool key space
  wait "$job" 2>/dev/null
}

printf '| program | start to first picture | program CPU | wineserver CPU | X server CPU |\n|---|---:|---:|---:|---:|\n'
for what in window ddraw; do
  first_picture ./wine_probe.exe "$what"
  printf '| wine_probe %s | %s ms | | | |\n' "$what" "$first"
  stop_job
done
names=([1]=wandering [2]=revue [3]=rose [4]=finger)
for mode in ${LUMIDREA_MODES:-1 2 3 4}; do
  wine_run reg add "$key" /v SaverNum /t REG_DWORD /d "$mode" /f >/dev/null 2>&1
  wine_run reg add "$key" /v Scale /t REG_DWORD /d 1 /f >/dev/null 2>&1
  first_picture ./LUMIDREA.scr /s
  sleep 2
  pid=$(session_pid 'LUMIDREA.scr /s')
  server=$(session_pid wineserver)
  p0=$(cpu_of "$pid") s0=$(cpu_of "$server") x0=$(cpu_of "$WINE_XVFB_PID")
  sleep "$seconds"
  p1=$(cpu_of "$pid") s1=$(cpu_of "$server") x1=$(cpu_of "$WINE_XVFB_PID")
  share() { awk -v a="$1" -v b="$2" -v t="$ticks" -v s="$seconds" 'BEGIN {printf "%.2f %%", (b - a) / t / s * 100}'; }
  printf '| %s | %s ms | %s | %s | %s |\n' "${names[$mode]}" "$first" "$(share "$p0" "$p1")" \
    "$(share "$s0" "$s1")" "$(share "$x0" "$x1")"
  stop_job
done

echo
desktop_gone
rm -f "$WINE_SESSION/costs.txt"
(cd "$build" && wine_run ./wine_probe.exe costs "$(winepath_of "$WINE_SESSION/costs.txt")") >/dev/null 2>&1
cat "$WINE_SESSION/costs.txt" 2>/dev/null || echo "wine_probe.exe costs wrote nothing"
