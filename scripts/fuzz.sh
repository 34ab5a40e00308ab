#!/usr/bin/env bash
# Builds the fuzz programs (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz/) and runs every reader's program for SECONDS (default 60): first on each kept input
# of a fixed fault (fuzz/regressions/<reader>/), then fuzzing from its seeds (fuzz/corpus/<reader>/,
# the test pictures for bmp and jpeg). What it finds lands in build-fuzz/findings/<reader>/; the
# corpus it grows stays in build-fuzz/corpus/<reader>/ for the next run. Exit status 1 on a finding.
#
#   bash scripts/fuzz.sh [SECONDS]
#   FUZZ_TARGETS="pack jpeg"  only these readers
#   FUZZ_JOBS=2               readers run at once (default 1)
#   FUZZ_NICE=19              niceness of the runs (default 0)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}
targets=(${FUZZ_TARGETS:-pack motion conf_lst settings bmp jpeg command_line})
jobs=${FUZZ_JOBS:-1}
niceness=${FUZZ_NICE:-0}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMIDREA_FUZZ=ON -DLUMIDREA_TESTS=OFF -DLUMIDREA_DESKTOP=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzzer}"

# Inputs longer than these are cut when read from a corpus: long enough for every structure of
# the format, short enough to keep each run quick.
max_len() {
  case $1 in
    pack | bmp | jpeg) echo 65536 ;;
    motion) echo 8192 ;;
    command_line) echo 1024 ;;
    *) echo 4096 ;;
  esac
}
dictionary() {
  case $1 in
    conf_lst | settings) echo fuzz/dictionaries/ini.dict ;;
    *) echo "fuzz/dictionaries/$1.dict" ;;
  esac
}
# Seeds beside the reader's own: the test pictures.
extra_seeds() {
  case $1 in
    bmp) echo tests/data/bmpsuite tests/data/bmp-other ;;
    jpeg) echo tests/data/jpeg ;;
  esac
}
# A kept fault input must be read quickly and in little memory (the faults were hangs and
# gigabytes too); while fuzzing, the limits leave room for a slow, busy machine.
regression_limits=(-timeout=10 -rss_limit_mb=1024)
limits=(-timeout=60 -rss_limit_mb=2048)

run_target() {
  local t=$1 bin="$build/fuzz/$1_fuzzer"
  local corpus="$build/corpus/$t" findings="$build/findings/$t/" log="$build/logs/$t.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  : >"$log"
  local regressions=(fuzz/regressions/"$t"/*)
  if [[ -e ${regressions[0]} ]]; then
    if ! nice -n "$niceness" "$bin" "${regression_limits[@]}" -artifact_prefix="$findings" "${regressions[@]}" >>"$log" 2>&1; then
      echo "$t: a kept fault input fails again (see $log)"
      return 1
    fi
  fi
  local seeds=()
  [[ -d fuzz/corpus/$t ]] && seeds+=("fuzz/corpus/$t")
  seeds+=($(extra_seeds "$t"))
  local status=0
  nice -n "$niceness" "$bin" "${limits[@]}" -max_total_time="$seconds" -max_len="$(max_len "$t")" \
    -dict="$(dictionary "$t")" -artifact_prefix="$findings" -print_final_stats=1 \
    "$corpus" "${seeds[@]}" >>"$log" 2>&1 || status=$?
  summarize "$t" "$log" "$corpus" "$status"
  return "$status"
}

# One line per reader: executions, their rate, coverage, corpus size, finding.
summarize() {
  local t=$1 log=$2 corpus=$3 status=$4
  local execs rate last
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  local verdict="no finding"
  ((status == 0)) || verdict="FINDING (exit $status, see $log)"
  printf '%-13s %10s execs %7s exec/s  %-22s corpus %5s  %s\n' "$t" "${execs:-?}" "${rate:-?}" \
    "${last:-cov: ? ft: ?}" "$(find "$corpus" -type f | wc -l)" "$verdict"
}

failed=0
running=0
for t in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
