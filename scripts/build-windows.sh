#!/usr/bin/env bash
# Cross-builds LUMIDREA.scr for 64-bit Windows with mingw-w64 (Debian 12, as root; installs what
# is missing). Result: build-win/LUMIDREA.scr with the demo data beside it in build-win/dat/.
#   bash scripts/build-windows.sh [build folder, default build-win]
# LUMIDREA_HOST_BUILD=<native build folder> makes the demo data with that build's generator.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build-win}")
jobs=$(nproc)
bash scripts/install-deps.sh

# libjpeg-turbo is not packaged for mingw: build Debian's own source package with the cross
# compiler, once; the installed result stays cached in the build folder.
jpeg_prefix=$out/libjpeg-turbo
if [[ ! -f $jpeg_prefix/lib/libjpeg.a ]]; then
  if ! apt-get source --print-uris -qq libjpeg-turbo >/dev/null 2>&1; then
    # Debian's source lines, beside the binary ones the machine already has.
    cat > /etc/apt/sources.list.d/debian-src.sources <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    apt-get update -qq
  fi
  src=$out/libjpeg-turbo-src
  rm -rf "$src" && mkdir -p "$src"
  (cd "$src" && apt-get source -qq libjpeg-turbo >/dev/null 2>&1)
  tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
  cmake -S "$tree" -B "$src/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$jpeg_prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_SIMD=ON >/dev/null
  cmake --build "$src/build" -j"$jobs" >/dev/null
  cmake --install "$src/build" >/dev/null
  rm -rf "$src"
fi

# The demo data: made by the native generator (the same bytes on every machine), from the native
# build named by LUMIDREA_HOST_BUILD when there is one (CI's), else from a small one of its own.
host=${LUMIDREA_HOST_BUILD:-$out/host}
[[ -f $host/CMakeCache.txt ]] ||
  cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIDREA_TESTS=OFF -DLUMIDREA_DESKTOP=OFF >/dev/null
cmake --build "$host" -j"$jobs" --target lumidrea-demo-data lumidrea-render
rm -rf "$out/dat"
"$(find "$host" -name lumidrea-demo-data -type f -perm -u+x | head -n1)" "$out/dat/"
# The wine tests compare the screen with the headless run of this machine's program.
mkdir -p "$out/native"
cp "$(find "$host" -name lumidrea-render -type f -perm -u+x | head -n1)" "$out/native/"

# The program.
cmake -S . -B "$out/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DJPEG_INCLUDE_DIR="$jpeg_prefix/include" -DJPEG_LIBRARY="$jpeg_prefix/lib/libjpeg.a" \
  -DLUMIDREA_TESTS=OFF >/dev/null
cmake --build "$out/win" -j"$jobs"
cp "$out/win/LUMIDREA.scr" "$out/win/preview_host.exe" "$out/win/message_box_watch.exe" \
  "$out/win/registry_lock.exe" "$out/win/palette_check.exe" "$out/win/wine_probe.exe" "$out/"
echo "Built $out/LUMIDREA.scr (data in $out/dat/)"
