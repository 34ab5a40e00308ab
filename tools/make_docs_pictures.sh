#!/usr/bin/env bash
# Makes the README's pictures in docs/: a still of each saver mode on a 1920 x 1080 screen and one
# animated GIF.
#   tools/make_docs_pictures.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
render="$build/lumidrea-render"
data="$build/share/lumidrea/dat"
docs="$here/docs"
still() {  # mode, time, ms, name: a 1920 x 1080 screen as a user sees it
  "$render" --mode "$1" --data "$data" --size 1920x1080 --scale auto --time "$2" --ms "$3" --out "$docs/$4"
}
still 0 7 7200 mode0-tile.png
still 1 7 5220 mode1-wandering.png
still 2 3 12000 mode2-revue.png
still 3 7 7000 mode3-rose.png
still 4 7 2600 mode4-finger.png
"$render" --mode 2 --data "$data" --size 320x480 --time 3 --ms 10000 --every 100 --gif "$docs/revue.gif"
