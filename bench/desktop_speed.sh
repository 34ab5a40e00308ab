#!/usr/bin/env bash
# The desktop program as a user runs it: `lumidrea /s` on a 1920 x 1080 x 24 Xvfb screen of its
# own, each saver for a while on the demo data beside the program, and the CPU share of
# one core taken by the program's process (all its threads: ticks, presents, the message loop's
# wake-ups) and by the X server (its copy of each present), read from /proc once the saver runs.
# Unlike bench_desktop's ticks, the savers keep their own pace (the revue saver's is random).
# The CPU time is the scheduler's own count in nanoseconds (/proc/PID/task/*/schedstat), not the
# 10 ms ticks of /proc/PID/stat; the wakes are the context switches of each process a second.
#   bash bench/desktop_speed.sh BUILD_FOLDER [seconds measured, default 10]
# LUMIDREA_MODES="2 3" measures only those savers (default: all five); LUMIDREA_SCALE=1 sets
# Scale (default: none stored, the automatic scale).
set -uo pipefail
build=$(realpath "${1:?usage: desktop_speed.sh BUILD_FOLDER [SECONDS]}")
seconds=${2:-10}
[[ -x $build/lumidrea ]] || { echo "no $build/lumidrea"; exit 1; }
source "$(dirname "$0")/desktop_session.sh"
desktop_session_start
desktop_xvfb_start
export LUMIDREA_SETTINGS="$work/settings.ini"
# Microseconds of CPU time of all the process's threads.
cpu_of() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s / 1000}'; }
wakes_of() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s + 0}'; }
share() { awk -v a="$1" -v b="$2" -v s="$seconds" 'BEGIN {printf "%.2f %%", (b - a) / 1e6 / s * 100}'; }
rate() { awk -v a="$1" -v b="$2" -v s="$seconds" 'BEGIN {printf "%.1f", (b - a) / s}'; }
names=([0]=tile [1]=wandering [2]=revue [3]=rose [4]=finger)
printf '| saver | program CPU | X server CPU | together | wakes/s, program / X server |\n|---|---:|---:|---:|---:|\n'
for mode in ${LUMIDREA_MODES:-0 1 2 3 4}; do
  {
    echo "[Settings]"
    echo "SaverNum=$mode"
    [[ -n ${LUMIDREA_SCALE:-} ]] && echo "Scale=$LUMIDREA_SCALE"
  } > "$LUMIDREA_SETTINGS"
  "$build/lumidrea" /s >/dev/null 2>&1 &
  program=$!
  sleep 2
  p0=$(cpu_of "$program") x0=$(cpu_of "$xvfb") pw0=$(wakes_of "$program") xw0=$(wakes_of "$xvfb")
  sleep "$seconds"
  p1=$(cpu_of "$program") x1=$(cpu_of "$xvfb") pw1=$(wakes_of "$program") xw1=$(wakes_of "$xvfb")
  printf '| %s | %s | %s | %s | %s / %s |\n' "${names[$mode]}" "$(share "$p0" "$p1")" "$(share "$x0" "$x1")" \
    "$(share "$((p0 + x0))" "$((p1 + x1))")" "$(rate "$pw0" "$pw1")" "$(rate "$xw0" "$xw1")"
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  program=""
  sleep 1
done
