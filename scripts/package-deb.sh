#!/usr/bin/env bash
# Makes the Debian package build/lumidrea_<version>_amd64.deb with CPack (Debian 12, as root;
# installs what is missing) and checks it with lintian. Reuses the build folder when it exists
# (CI's normal build) and builds only what the package holds.
#   bash scripts/package-deb.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
bash scripts/install-deps.sh

[[ -f $build/CMakeCache.txt ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target lumidrea_installed_files
(cd "$build" && cpack -G DEB -C RelWithDebInfo >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/lumidrea_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "package-deb: $deb was not made" >&2; exit 1; }
# Errors fail the package; warnings are shown.
lintian --fail-on error "$deb"
echo "Built $deb"
