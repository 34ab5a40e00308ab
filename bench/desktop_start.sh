#!/usr/bin/env bash
# How long the desktop program takes from the start of its process to what a user first sees:
# `lumidrea /s` on a 1920 x 1080 x 24 Xvfb screen of its own, each saver on the demo data beside
# the program. The time runs from just before the process is started (the program's loading and
# dynamic linking included) to the moment a watcher reading the screen every few milliseconds sees
#  - "shown": the screen change from the white desktop it showed (the saver's window with its first
#    frame; the wandering saver's first frame is the desktop itself, so there it is its figure);
#  - "first picture": more than one colour on a black desktop (the first drawn frame; the tile
#    saver lays its first picture at its first step, 500 ms after its window opens).
# Each saver is started several times for each; the script prints every start and the medians,
# and the processor time the program had taken when it was shown (less moved by the load).
#   bash bench/desktop_start.sh BUILD_FOLDER [starts per saver, default 5]
# LUMIDREA_MODES="2 3" measures only those savers (default: all five); LUMIDREA_SCALE=1 sets
# Scale (default: none stored, the automatic scale).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: desktop_start.sh BUILD_FOLDER [STARTS]}")
starts=${2:-5}
[[ -x $build/lumidrea ]] || { echo "no $build/lumidrea"; exit 1; }
source "$here/desktop_session.sh"
desktop_session_start
watch=$work/screen_wait
cc -O2 -o "$watch" "$here/../tests/win32/screen_wait.c" -lX11 || { echo "the screen watcher does not build"; exit 1; }
export LUMIDREA_SETTINGS="$work/settings.ini"
# Until the screen is one colour again (the last saver's window gone).
screen_cleared() {
  local i
  for ((i = 0; i < 100; i++)); do
    "$watch" 0 >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Starts the saver once; appends the milliseconds to the first sight to the array named $1.
# The watcher takes its first look before the program starts.
start_once() {
  local -n into=$1
  shift
  screen_cleared || { echo "the screen stayed drawn on after a saver ended"; exit 1; }
  "$watch" "$@" >"$work/seen" 2>/dev/null &
  local watcher=$!
  sleep 0.3
  local start
  start=$(date +%s%3N)
  "$build/lumidrea" /s >/dev/null 2>&1 &
  program=$!
  local status seen=""
  wait "$watcher"
  status=$?
  # The processor time the program's threads had run by then (nanoseconds in schedstat).
  local ran
  ran=$(cat /proc/"$program"/task/*/schedstat 2>/dev/null | awk '{t += $1} END {printf "%d", t / 1e6}')
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  program=""
  read -r seen <"$work/seen"
  if ((status == 0)) && [[ -n $seen ]]; then
    into+=($((seen - start)))
    cpu+=("$ran")
  else
    into+=("none($status)")
  fi
}
median() { printf '%s\n' "$@" | grep -v none | sort -n | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] " ms" : "none"}'; }
names=([0]=tile [1]=wandering [2]=revue [3]=rose [4]=finger)
printf '| saver | shown, median | first picture, median | program CPU when shown, median | every start (shown; first picture) |\n|---|---:|---:|---:|---|\n'
for mode in ${LUMIDREA_MODES:-0 1 2 3 4}; do
  {
    echo "[Settings]"
    echo "SaverNum=$mode"
    [[ -n ${LUMIDREA_SCALE:-} ]] && echo "Scale=$LUMIDREA_SCALE"
  } > "$LUMIDREA_SETTINGS"
  shown=() drawn=() cpu=()
  desktop_xvfb_start -wr
  for ((n = 0; n < starts; n++)); do start_once shown --changed 10000; done
  shown_cpu=("${cpu[@]}")
  desktop_xvfb_start -br
  for ((n = 0; n < starts; n++)); do start_once drawn 10000; done
  printf '| %s | %s | %s | %s | %s; %s |\n' "${names[$mode]}" "$(median "${shown[@]}")" "$(median "${drawn[@]}")" \
    "$(median "${shown_cpu[@]}")" \
    "${shown[*]}" "${drawn[*]}"
done
