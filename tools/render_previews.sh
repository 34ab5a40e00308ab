#!/usr/bin/env bash
# Renders a ten-second animated GIF of every saver mode on the demo data with lumidrea-render
# and prints where they are.
#   tools/render_previews.sh [BUILD_DIR] [OUT_DIR]   (defaults: build, BUILD_DIR/previews)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
out="${2:-$build/previews}"
render="$build/lumidrea-render"
[[ -x "$render" ]] || { echo "no $render: build first" >&2; exit 1; }
mkdir -p "$out"
names=(tile wandering revue rose finger)
for mode in 0 1 2 3 4; do
  file="$out/lumidrea-mode$mode-${names[$mode]}.gif"
  # A fixed calendar time makes the same preview at every run.
  "$render" --mode "$mode" --data "$build/share/lumidrea/dat" --time 20240101 --ms 10000 --every 60 --gif "$file"
  echo "$file"
done
