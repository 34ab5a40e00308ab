#!/usr/bin/env bash
# Whether wine shows a realised palette on an 8-bit screen, apart from the program: runs
# palette_check.exe on an 8-bit virtual screen, with a colour table of colours (DIB_RGB_COLORS)
# and of palette indexes (DIB_PAL_COLORS), and compares the screen with its 64 colour bands.
#   bash tests/win32/palette_check.sh BUILD_FOLDER     exit 0 when GDI and the screen both show
#                                                      every band's colour both ways, else 1
# The wine of Debian 12 fails every way: GDI reads the colours back from a fixed 3-3-2 colour cube
# although the system palette holds the realised colours, and the screen stays black. So the
# tile saver's colours at 8 bits cannot be judged under it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: palette_check.sh BUILD_FOLDER}")
source "$here/wine_session.sh"
trap wine_session_end EXIT
wine_session_start 8 640x480 || exit 1

all_shown=1
for table in colours indexes; do
  out=$WINE_SESSION/palette_check-$table.txt
  (cd "$build" && timeout 60 "$WINE" palette_check.exe 4000 "$table" >"$out" 2>/dev/null; echo "exit $?" >>"$out") &
  for ((i = 0; i < 300; i++)); do
    grep -q "bands read back" "$out" 2>/dev/null && break
    sleep 0.1
  done
  import -window root -depth 8 "rgb:$WINE_SESSION/screen.rgb"
  for ((i = 0; i < 100; i++)); do
    grep -q "^exit " "$out" 2>/dev/null && break
    sleep 0.1
  done
  cat "$out"
  python3 - "$WINE_SESSION/screen.rgb" <<'PY' || all_shown=0
import sys
screen = open(sys.argv[1], "rb").read()
shown = 0
for i in range(64):
    at = (240 * 640 + i * 10 + 5) * 3
    shown += tuple(screen[at:at + 3]) == (i * 4, 255 - i * 4, (i * 37) & 255)
print(f"the screen shows {shown} of 64 bands exactly")
sys.exit(0 if shown == 64 else 1)
PY
  grep -q "^exit 0$" "$out" || all_shown=0
done
((all_shown))
