#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer build and runs every test in both,
# cross-builds the Windows program and runs its tests under wine, then makes both packages and
# installs, runs and removes each (the .deb on this machine, the setup program under wine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

echo "== normal build"
build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMIDREA_SANITIZE=ON
echo "== fuzzing: each reader for 20 seconds, and every kept input of a fixed fault"
FUZZ_JOBS=$jobs bash scripts/fuzz.sh 20
echo "== Windows build (mingw-w64) and its tests under wine"
LUMIDREA_HOST_BUILD=build bash scripts/build-windows.sh build-win
bash tests/win32/wine_tests.sh build-win
echo "== Debian package: made from the normal build, checked by lintian, installed, run, removed"
bash scripts/package-deb.sh build
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
bash tests/packages/deb_tests.sh "build/lumidrea_${version}_$(dpkg --print-architecture).deb"
echo "== Windows installer (NSIS): silent install, the installed saver, silent uninstall under wine"
LUMIDREA_HOST_BUILD=build bash scripts/package-windows.sh build-win
bash tests/win32/installer_tests.sh build-win
