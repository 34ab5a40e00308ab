#!/usr/bin/env bash
# Installs what is missing, builds, and runs the saver on the built-in demo data: full-screen on
# the desktop when there is a display, otherwise a ten-second GIF of every mode.
#   scripts/demo.sh [MODE]   (0 tile, 1 wandering, 2 revue, 3 rose, 4 finger; default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the demo runs: the program, the preview tool and the demo data (not the tests).
cmake --build build -j"$(nproc)" --target lumidrea lumidrea-render lumidrea_demo_data_folder

# A settings file of its own that names the data the build made, so the user's choice is untouched.
settings="$PWD/build/demo-settings.ini"
printf '[Settings]\nSaverNum=%s\nAppDir=%s/build/share/lumidrea/\n' "${1:-3}" "$PWD" > "$settings"
export LUMIDREA_SETTINGS="$settings"

if [[ -n "${DISPLAY:-}" ]]; then
  echo "Showing the saver full-screen; any key, click or mouse movement ends it."
  exec ./build/lumidrea /s
fi
echo "No display: rendering a ten-second preview of every mode."
bash tools/render_previews.sh "$PWD/build"
