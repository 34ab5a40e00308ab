#!/usr/bin/env bash
# Soak: every saver for a million ticks (or TICKS) on the simulated screen and clock, in an
# optimised sanitizer build (build-soak/: RelWithDebInfo with AddressSanitizer and
# UndefinedBehaviorSanitizer; the Debug one takes hours per saver). A saver passes when the run ends cleanly (exit code 0, no sanitizer report,
# no leak) and its resident memory stays flat once its first scene cycle is long over: its peak
# over the second half of the run is no more than 2 MiB above its peak from 10% to 50%. (Peaks,
# because the savers change between scenes of different sizes; a leak raises the later peak.)
#   bash scripts/soak.sh [TICKS] [MODE...]      (modes 0 to 4, all by default)
# Not a test: it takes a while (run it with nice). Figures go to stdout, one line per saver.
set -euo pipefail
cd "$(dirname "$0")/.."
ticks=${1:-1000000}
shift || true
modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(0 1 2 3 4)
names=(tile wander revue rose finger)

build=${SOAK_BUILD:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIDREA_SANITIZE=ON \
  -DLUMIDREA_TESTS=OFF ${SOAK_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target lumidrea-soak lumidrea_demo_data_folder >/dev/null

# A small quarantine, so the sanitizer's own memory settles quickly and growth means a leak.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:quarantine_size_mb=16
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
printf '%-7s %9s %12s %7s %14s %14s %9s  %s\n' saver ticks simulated_s wall_s peak_early_kib peak_late_kib growth verdict
for mode in "${modes[@]}"; do
  start=$(date +%s)
  code=0
  "$build/lumidrea-soak" "$mode" "$ticks" >"$out/$mode.out" 2>"$out/$mode.err" || code=$?
  wall=$(( $(date +%s) - start ))
  verdict=ok
  [ "$code" -eq 0 ] || verdict="exit code $code"
  if grep -q -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$out/$mode.err"; then verdict="sanitizer report"; fi
  read -r base peak <<<"$(awk '/^ticks/ { n++; r[n] = $6 } END {
      a = int(n / 10); if (a < 1) a = 1; h = int(n / 2); if (h < a) h = a
      e = 0; l = 0
      for (i = a; i <= n; i++) if (i <= h) { if (r[i] > e) e = r[i] } else if (r[i] > l) l = r[i]
      if (l == 0) l = e
      print e, l }' "$out/$mode.out")"
  growth=$(( peak - base ))
  [ "$verdict" = ok ] && [ "$growth" -gt 2048 ] && verdict="memory grew"
  last=$(grep '^ended' "$out/$mode.out" || true)
  simulated=$(awk '{ print int($5 / 1000) }' <<<"$last")
  done_ticks=$(awk '{ print $3 }' <<<"$last")
  printf '%-7s %9s %12s %7s %14s %14s %9s  %s\n' "${names[$mode]}" "$done_ticks" "$simulated" "$wall" "$base" "$peak" "$growth" "$verdict"
  if [ "$verdict" != ok ]; then
    failed=1
    sed -n '1,40p' "$out/$mode.err" >&2
  fi
done
exit $failed
