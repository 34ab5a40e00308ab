#!/usr/bin/env bash
# Resident memory of the desktop program (`lumidrea /s`, SDL2 window surface) on a 1920 x 1080 x 24
# Xvfb screen, per saver, with the build's demo data and the automatic stage scale. For each saver
# the program plays for a while and its /proc figures are read before it is ended: the peak
# resident set (VmHWM), the resident set at the end (VmRSS) and of that the shared memory mapped
# into the process (RssShmem: the window surface the X server shares with it).
#   bash bench/desktop_memory.sh BUILD_FOLDER [seconds per saver, default 30]
# LUMIDREA_MODES="3 4" measures only those savers.
set -uo pipefail
build=$(realpath "${1:?usage: desktop_memory.sh BUILD_FOLDER [SECONDS]}")
seconds=${2:-30}
lumidrea="$build/lumidrea"
[[ -x $lumidrea ]] || { echo "no program at $lumidrea"; exit 1; }
[[ -d $build/share/lumidrea/dat ]] || { echo "no demo data in $build/share/lumidrea/dat"; exit 1; }

source "$(dirname "$0")/desktop_session.sh"
desktop_session_start
desktop_xvfb_start

kib() { awk -v k="$2" '$1 == k":" {print $2}' "$1" 2>/dev/null; }
mib() { awk -v k="${1:-0}" 'BEGIN {printf "%.1f", k / 1024}'; }
names=([0]=tile [1]=wandering [2]=revue [3]=rose [4]=finger)
printf '| saver | peak (VmHWM) | at the end (VmRSS) | of which shared (RssShmem) |\n|---|---:|---:|---:|\n'
for mode in ${LUMIDREA_MODES:-0 1 2 3 4}; do
  printf '[Settings]\nSaverNum=%s\nAppDir=%s/share/lumidrea/\n' "$mode" "$build" >"$work/settings.ini"
  LUMIDREA_SETTINGS="$work/settings.ini" "$lumidrea" /s >/dev/null 2>&1 &
  pid=$!
  program=$pid
  sleep "$seconds"
  hwm=$(kib "/proc/$pid/status" VmHWM) rss=$(kib "/proc/$pid/status" VmRSS)
  shm=$(kib "/proc/$pid/status" RssShmem)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  program=""
  printf '| %s | %s MiB | %s MiB | %s MiB |\n' "${names[$mode]}" "$(mib "$hwm")" "$(mib "$rss")" "$(mib "$shm")"
done
